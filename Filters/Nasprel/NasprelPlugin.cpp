// The plug-in's class table and registration.
#include "Filters/Common/FilterMessageBox.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/StreamFilterSetup.h"
#include "Filters/Nasprel/CNetSettingsPage.h"
#include "Filters/Nasprel/CNetStreamSender.h"
#include "Platform/DirectShow/DllEntry.h"

// The filter's entry carries setup data for its registration as a filter. The settings page has
// none, as it is only created by class id.
CFactoryTemplate g_Templates[] = {
    {u"NRW Net Stream Render", &CLSID_NetStreamSender, CNetStreamSender::CreateInstance, nullptr,
     &sudNetStreamSender},
    {u"NetProp", &CLSID_NetSettingsPage, CNetSettingsPage::CreateInstance, nullptr, nullptr}};
// Derived from the array, so a new entry is counted without further change.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return RegisterStreamFilterServer(AMovieDllRegisterServer2);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  // FALSE asks the base library to remove the entries instead of adding them.
  return AMovieDllRegisterServer2(FALSE);
}

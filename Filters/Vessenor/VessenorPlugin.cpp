// The plug-in's class table and registration: the writer and its settings page.
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterSetup.h"
#include "Filters/Vessenor/CStreamFileSettingsPage.h"
#include "Filters/Vessenor/CStreamFileWriter.h"
#include "Platform/DirectShow/DllEntry.h"

// The DirectShow base classes' entry code finds this table and its count by these names, so they
// must not be renamed. Only the writer has filter setup data; the page is registered as a plain
// COM class.
CFactoryTemplate g_Templates[] = {
    {u"NRW Compressed Stream Render", &CLSID_StreamFileWriter, CStreamFileWriter::CreateInstance, nullptr,
     &sudStreamFileWriter},
    {u"BinProp", &CLSID_StreamFileSettingsPage, CStreamFileSettingsPage::CreateInstance, nullptr, nullptr}};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
  return RegisterStreamFilterServer(AMovieDllRegisterServer2);
}

STDAPI DllUnregisterServer() {
  // FALSE asks for the entries to be removed.
  return AMovieDllRegisterServer2(FALSE);
}

// The plug-in's class table and registration.
#include "Filters/Common/FilterMessageBox.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/StreamFilterSetup.h"
#include "Filters/Ostrelle/CNetStreamSourceFilter.h"
#include "Platform/DirectShow/DllEntry.h"

// The DirectShow base classes refer to this table and its count by these exact names, so neither
// can be renamed here alone.
CFactoryTemplate g_Templates[] = {{u"NRW Net Stream Source", &CLSID_NetStreamSource,
                                   CNetStreamSourceFilter::CreateInstance, nullptr, &sudNetStreamSource}};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return RegisterStreamFilterServer(AMovieDllRegisterServer2);
}

// Calls the base function directly: the rollback in RegisterStreamFilterServer is for a failed
// registration and has no use on removal.
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return AMovieDllRegisterServer2(FALSE);
}

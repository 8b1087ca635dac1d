// The plug-in's class table and registration.
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterSetup.h"
#include "Filters/Corrasin/CStreamFileSourceFilter.h"
#include "Platform/DirectShow/DllEntry.h"

// The DirectShow class factory finds this table by its global name and searches it for the
// requested class id; the null entry means no routine runs on load or unload.
CFactoryTemplate g_Templates[] = {{u"NRW Compressed Stream Source", &CLSID_StreamFileSource,
                                   CStreamFileSourceFilter::CreateInstance, nullptr, &sudStreamFileSource}};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
  return RegisterStreamFilterServer(AMovieDllRegisterServer2);
}

STDAPI DllUnregisterServer() {
  return AMovieDllRegisterServer2(FALSE);
}

// The plug-in's class table and registration.
#include "Filters/Nasprel/CNetStreamSender.h"
#include "Filters/Ostrelle/Interim/StreamFilterDefs.h"
#include "Platform/DirectShow/DllEntry.h"

CFactoryTemplate g_Templates[] = {{u"NRW Net Stream Render", &CLSID_NetStreamSender,
                                   CNetStreamSender::CreateInstance, nullptr, &sudNetStreamSender}};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return RegisterStreamFilterServer(AMovieDllRegisterServer2);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return AMovieDllRegisterServer2(FALSE);
}

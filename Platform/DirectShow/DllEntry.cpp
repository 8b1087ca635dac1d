// The entry points of a filter plug-in, served from the plug-in's own g_Templates table.

#include "Platform/DirectShow/ClassFactoryTemplates.h"

extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return dshow::GetClassObjectFromTemplates(g_Templates, g_cTemplates, clsid, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return CClassFactory::ActiveCount() == 0 ? S_OK : S_FALSE;
}

// Registers (TRUE) or removes (FALSE) every class of the plug-in's table.
HRESULT AMovieDllRegisterServer2(BOOL registering) {
  return dshow::RegisterTemplates(g_Templates, g_cTemplates, registering);
}

#include "Extensions/Common/BoardExtensionPlugin.h"

#include "Platform/DirectShow/DllEntry.h"

CFactoryTemplate g_Templates[] = {
    {kBoardExtensionPlugin.pageClassName, kBoardExtensionPlugin.extension.pageClass,
     kBoardExtensionPlugin.createPage, nullptr, nullptr},
    {kBoardExtensionPlugin.handlerClassName, kBoardExtensionPlugin.extension.propertySet,
     kBoardExtensionPlugin.createHandler, nullptr, nullptr}};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
  return RegisterBoardExtension(kBoardExtensionPlugin.extension, AMovieDllRegisterServer2);
}

STDAPI DllUnregisterServer() {
  return UnregisterBoardExtension(kBoardExtensionPlugin.extension, AMovieDllRegisterServer2);
}

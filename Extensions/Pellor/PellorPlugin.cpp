// Pellor, the proxy extension of the render filter: its class table and registration.
#include "Extensions/BoardSettingsPages/PageClassIds.h"
#include "Extensions/BoardSettingsPages/RenderBoardSettingsPage.h"
#include "Extensions/Common/BoardExtensionRegistration.h"
#include "Extensions/Pellor/BoardSettingsHandler.h"
#include "Platform/DirectShow/DllEntry.h"

namespace {

// Ties the property set to its handler name and its settings page; registering and unregistering
// use the same record, so they cover the same entries.
const BoardExtension kExtension = {&KSPROPSETID_RenderBoard, BoardSettingsHandler::kName,
                                   &CLSID_RenderBoardSettingsPage, kRenderPageName};

}  // namespace

// The DirectShow base classes find this table and its count by these global names. The handler's
// class id is the property set GUID itself.
CFactoryTemplate g_Templates[] = {
    {u"TRESSIL KSProxy Extension Render Property Page", &CLSID_RenderBoardSettingsPage,
     pellor::BoardSettingsPage::CreateInstance, nullptr, nullptr},
    {u"TRESSIL KSProxy Extension Render Interface Handler", &KSPROPSETID_RenderBoard,
     BoardSettingsHandler::CreateInstance, nullptr, nullptr}};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// The base classes' registration routine is handed over as a function for the helper to call.
STDAPI DllRegisterServer() {
  return RegisterBoardExtension(kExtension, AMovieDllRegisterServer2);
}

STDAPI DllUnregisterServer() {
  return UnregisterBoardExtension(kExtension, AMovieDllRegisterServer2);
}

// Quorrel, the proxy extension of the capture filter: its class table and registration.
#include "Extensions/BoardSettingsPages/CaptureBoardSettingsPage.h"
#include "Extensions/BoardSettingsPages/PageClassIds.h"
#include "Extensions/Common/BoardExtensionRegistration.h"
#include "Extensions/Quorrel/BoardSettingsHandler.h"
#include "Platform/DirectShow/DllEntry.h"

namespace {

// One record serves both registering and unregistering, so what is added is described the same way
// when it is removed.
const BoardExtension kExtension = {&KSPROPSETID_CaptureBoard, BoardSettingsHandler::kName,
                                   &CLSID_CaptureBoardSettingsPage, kCapturePageName};

}  // namespace

// Lists the property page and the interface handler. The handler is created under the property
// set's GUID, so that entry must match the set passed in its constructor.
CFactoryTemplate g_Templates[] = {
    {u"TRESSIL KSProxy Extension Capture Property Page", &CLSID_CaptureBoardSettingsPage,
     quorrel::BoardSettingsPage::CreateInstance, nullptr, nullptr},
    {u"TRESSIL KSProxy Extension Capture Interface Handler", &KSPROPSETID_CaptureBoard,
     BoardSettingsHandler::CreateInstance, nullptr, nullptr}};
// Computed from the array, so a new entry is counted without further change.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
  return RegisterBoardExtension(kExtension, AMovieDllRegisterServer2);
}

STDAPI DllUnregisterServer() {
  return UnregisterBoardExtension(kExtension, AMovieDllRegisterServer2);
}

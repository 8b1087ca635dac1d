// Cabrix, the proxy extension of the codec filter: its class table and registration.
#include "Extensions/BoardSettingsPages/CodecBoardSettingsPage.h"
#include "Extensions/BoardSettingsPages/PageClassIds.h"
#include "Extensions/Cabrix/BoardSettingsHandler.h"
#include "Extensions/Common/BoardExtensionRegistration.h"
#include "Platform/DirectShow/DllEntry.h"

namespace {

// The property set GUID given here is also the handler's class id in the table below, so the
// interface key leads to a class that can be created.
const BoardExtension kExtension = {&KSPROPSETID_CodecBoard, BoardSettingsHandler::kName,
                                   &CLSID_CodecBoardSettingsPage, kCodecPageName};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {u"TRESSIL KSProxy Extension Codec Property Page", &CLSID_CodecBoardSettingsPage,
     cabrix::BoardSettingsPage::CreateInstance, nullptr, nullptr},
    {u"TRESSIL KSProxy Extension Codec Interface Handler", &KSPROPSETID_CodecBoard,
     BoardSettingsHandler::CreateInstance, nullptr, nullptr}};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// The page and handler keys are written only if registering the classes succeeded.
STDAPI DllRegisterServer() {
  return RegisterBoardExtension(kExtension, AMovieDllRegisterServer2);
}

// The result is that of removing the handler key, so a second call in a row reports an error.
STDAPI DllUnregisterServer() {
  return UnregisterBoardExtension(kExtension, AMovieDllRegisterServer2);
}

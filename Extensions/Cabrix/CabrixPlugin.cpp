// Cabrix, the proxy extension of the codec filter: its page and interface handler.
#include "Extensions/Cabrix/BoardSettingsHandler.h"
#include "Extensions/Cabrix/BoardSettingsPage.h"
#include "Extensions/Common/BoardExtensionPlugin.h"

constinit const BoardExtensionPlugin kBoardExtensionPlugin = {
    {&KSPROPSETID_CodecBoard, BoardSettingsHandler::kName, &CLSID_CodecBoardSettingsPage, kCodecPageName},
    u"TRESSIL KSProxy Extension Codec Property Page",
    cabrix::BoardSettingsPage::CreateInstance,
    u"TRESSIL KSProxy Extension Codec Interface Handler",
    BoardSettingsHandler::CreateInstance};

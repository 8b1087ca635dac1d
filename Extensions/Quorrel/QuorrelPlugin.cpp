// Quorrel, the proxy extension of the capture filter: its page and interface handler.
#include "Extensions/Common/BoardExtensionPlugin.h"
#include "Extensions/Quorrel/BoardSettingsHandler.h"
#include "Extensions/Quorrel/BoardSettingsPage.h"

constinit const BoardExtensionPlugin kBoardExtensionPlugin = {
    {&KSPROPSETID_CaptureBoard, BoardSettingsHandler::kName, &CLSID_CaptureBoardSettingsPage,
     kCapturePageName},
    u"TRESSIL KSProxy Extension Capture Property Page",
    quorrel::BoardSettingsPage::CreateInstance,
    u"TRESSIL KSProxy Extension Capture Interface Handler",
    BoardSettingsHandler::CreateInstance};

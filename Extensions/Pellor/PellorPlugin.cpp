// Pellor, the proxy extension of the render filter: its page and interface handler.
#include "Extensions/Common/BoardExtensionPlugin.h"
#include "Extensions/Pellor/BoardSettingsHandler.h"
#include "Extensions/Pellor/BoardSettingsPage.h"

constinit const BoardExtensionPlugin kBoardExtensionPlugin = {
    {&KSPROPSETID_RenderBoard, BoardSettingsHandler::kName, &CLSID_RenderBoardSettingsPage, kRenderPageName},
    u"TRESSIL KSProxy Extension Render Property Page",
    pellor::BoardSettingsPage::CreateInstance,
    u"TRESSIL KSProxy Extension Render Interface Handler",
    BoardSettingsHandler::CreateInstance};

/*
 * Binds the shared connector settings page to the render board. RenderPageKind hands the template
 * its interface, record types, tree, ids and texts at compile time, so the common code reads and
 * writes the board through the member pointers named there. The page class adds just the last part
 * of Apply.
 */
#pragma once
// The render extension's property page: the decoder parameters of both chips, the output connector and the
// registers of the active chips.

#include "Extensions/Common/BoardSettingsPage.h"
#include "Extensions/Common/PageClassIds.h"
#include "Extensions/Pellor/vrd2RenderOptionTree.h"

namespace pellor {

struct RenderPageKind {
  using Settings = IRenderBoardSettings;
  // A reference to the global IID, not a copy of it.
  static constexpr const IID& kSettingsIid = IID_IRenderBoardSettings;
  using Tree = vrd2RenderOptionTree;
  using Parms = tRenderBoardParms;
  // Get and set must stay a matching pair over the same record type, Parms.
  static constexpr auto kGetParms = &Settings::GetDecoderParams;
  static constexpr auto kSetParms = &Settings::SetDecoderParams;
  static constexpr auto kGetConnector = &Settings::GetVideoOutMode;
  static constexpr auto kSetConnector = &Settings::SetVideoOutMode;
  static constexpr const char* kName = kRenderPageName;
  static constexpr int kDialogId = 101;
  static constexpr int kTreeId = 206;
  static constexpr board_pages::PageMessages kMessages = board_pages::kRenderMessages;
  static const StringTable& Strings() { return board_pages::RenderStrings(); }
};

class BoardSettingsPage final : public board_pages::ConnectorSettingsPage<BoardSettingsPage, RenderPageKind> {
 public:
  explicit BoardSettingsPage(LPUNKNOWN outer) : ConnectorSettingsPage(outer) {}

 protected:
  // Takes the result of the decoder record write and returns it unchanged, after the registers are
  // read again, the connector is written and read, and the tree is rebuilt.
  HRESULT ApplyRest(HRESULT parmsResult) override;
};

}  // namespace pellor

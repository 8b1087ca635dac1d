/*
 * Binds the shared connector settings page to the capture board. CapturePageKind supplies the
 * interface, records, tree, ids and texts as compile-time constants, and the common page code
 * reaches the board through its member pointers. The page class supplies its own end of Apply.
 */
#pragma once
// The capture extension's property page: the encoder parameters of both chips, the input connector and the
// chip registers.

#include "Extensions/Common/BoardSettingsPage.h"
#include "Extensions/Common/PageClassIds.h"
#include "Extensions/Quorrel/vrd2CaptureOptionTree.h"

namespace quorrel {

struct CapturePageKind {
  using Settings = ICaptureBoardSettings;
  static constexpr const IID& kSettingsIid = IID_ICaptureBoardSettings;
  using Tree = vrd2CaptureOptionTree;
  using Parms = tCaptureBoardParms;
  // Get and set must stay a matching pair over the same record type, Parms.
  static constexpr auto kGetParms = &Settings::GetEncoderParams;
  static constexpr auto kSetParms = &Settings::SetEncoderParams;
  static constexpr auto kGetConnector = &Settings::GetVideoInMode;
  static constexpr auto kSetConnector = &Settings::SetVideoInMode;
  static constexpr const char* kName = kCapturePageName;
  static constexpr int kDialogId = 100;
  static constexpr int kTreeId = 207;
  static constexpr board_pages::PageMessages kMessages = board_pages::kCaptureMessages;
  static const StringTable& Strings() { return board_pages::CaptureStrings(); }
};

class BoardSettingsPage final
    : public board_pages::ConnectorSettingsPage<BoardSettingsPage, CapturePageKind> {
 public:
  explicit BoardSettingsPage(LPUNKNOWN outer) : ConnectorSettingsPage(outer) {}

 protected:
  // Receives the result of the encoder record write. A failed reload is returned first, then a
  // refused record, then the connector's result.
  HRESULT ApplyRest(HRESULT parmsResult) override;
};

}  // namespace quorrel

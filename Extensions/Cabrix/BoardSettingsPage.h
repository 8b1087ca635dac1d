#pragma once
// The codec extension's property page: the codec filter's parameters and chip 0's registers.

#include "Extensions/Cabrix/vrd2CodecOptionTree.h"
#include "Extensions/Common/BoardSettingsPage.h"
#include "Extensions/Common/PageClassIds.h"

namespace cabrix {

struct CodecPageKind {
  using Settings = ICodecBoardSettings;
  static constexpr const IID& kSettingsIid = IID_ICodecBoardSettings;
  using Tree = vrd2CodecOptionTree;
  using Parms = tCodecBoardParms;
  static constexpr auto kGetParms = &Settings::GetCodecParams;
  static constexpr auto kSetParms = &Settings::SetCodecParams;
  static constexpr const char* kName = kCodecPageName;
  static constexpr int kDialogId = 100;
  static constexpr int kTreeId = 207;
  static constexpr board_pages::PageMessages kMessages = board_pages::kCodecMessages;
  static const StringTable& Strings() { return board_pages::CodecStrings(); }
};

class BoardSettingsPage final : public board_pages::SettingsPage<BoardSettingsPage, CodecPageKind> {
 public:
  explicit BoardSettingsPage(LPUNKNOWN outer) : SettingsPage(outer) {}

 protected:
  // Without the parameters (or the interface) the page reports the read failure and shows no tree.
  HRESULT OnActivate() override;
  HRESULT OnApplyChanges() override;
};

}  // namespace cabrix

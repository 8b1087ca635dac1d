#pragma once
// The capture extension's property page: the encoder parameters of both chips, the input connector and the
// chip registers.

#include "Extensions/BoardSettingsPages/BoardSettingsPageBase.h"
#include "Extensions/BoardSettingsPages/vrd2CaptureOptionTree.h"

namespace quorrel {

class BoardSettingsPage
    : public board_pages::ConnectedBoardSettingsPage<ICaptureBoardSettings, IID_ICaptureBoardSettings,
                                                     vrd2CaptureOptionTree> {
 public:
  static constexpr int kDialogId = 100;
  static constexpr int kTreeId = 207;
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
  explicit BoardSettingsPage(LPUNKNOWN outer);

 protected:
  HRESULT OnActivate() override;
  HRESULT OnApplyChanges() override;

 private:
  tCaptureBoardParms parms{};
  DWORD connector = 0;
};

}  // namespace quorrel

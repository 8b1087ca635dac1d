#pragma once
// The codec extension's property page: the codec filter's parameters and chip 0's registers.

#include "Extensions/BoardSettingsPages/BoardSettingsPageBase.h"
#include "Extensions/BoardSettingsPages/vrd2CodecOptionTree.h"

namespace cabrix {

class BoardSettingsPage
    : public board_pages::ConnectedBoardSettingsPage<ICodecBoardSettings, IID_ICodecBoardSettings,
                                                     vrd2CodecOptionTree> {
 public:
  static constexpr int kDialogId = 100;
  static constexpr int kTreeId = 207;
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
  explicit BoardSettingsPage(LPUNKNOWN outer);

 protected:
  HRESULT OnActivate() override;
  HRESULT OnApplyChanges() override;

 private:
  tCodecBoardParms parms{};
};

}  // namespace cabrix

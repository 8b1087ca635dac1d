#pragma once
// The render extension's property page: the decoder parameters of both chips, the output connector and the
// registers of the active chips.

#include "Extensions/BoardSettingsPages/BoardSettingsPageBase.h"
#include "Extensions/BoardSettingsPages/vrd2RenderOptionTree.h"

namespace pellor {

class BoardSettingsPage
    : public board_pages::ConnectedBoardSettingsPage<IRenderBoardSettings, IID_IRenderBoardSettings,
                                                     vrd2RenderOptionTree> {
 public:
  static constexpr int kDialogId = 101;
  static constexpr int kTreeId = 206;
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
  explicit BoardSettingsPage(LPUNKNOWN outer);

 protected:
  HRESULT OnActivate() override;
  HRESULT OnApplyChanges() override;

 private:
  tRenderBoardParms parms{};
  DWORD connector = 0;
};

}  // namespace pellor

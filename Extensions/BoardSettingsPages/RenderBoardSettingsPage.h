#pragma once
// The render extension's property page: the decoder parameters of both chips, the output connector and the
// registers of the active chips.

#include <QPointer>

#include "Extensions/BoardSettingsPages/BoardControlInterfaces.h"
#include "Extensions/BoardSettingsPages/BoardSettingsPageBase.h"
#include "Extensions/BoardSettingsPages/vrd2RenderOptionTree.h"

namespace pellor {

class BoardSettingsPage : public board_pages::BoardSettingsPageBase {
 public:
  static constexpr int kDialogId = 101;
  static constexpr int kTreeId = 206;
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
  explicit BoardSettingsPage(LPUNKNOWN outer);
  ~BoardSettingsPage() override;

  vrd2RenderOptionTree* Tree() const { return tree; }

 protected:
  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnApplyChanges() override;

 private:
  IRenderBoardSettings* settings = nullptr;
  tRenderBoardParms parms{};
  tChipRegisterBlock registers;
  DWORD connector = 0;
  QPointer<vrd2RenderOptionTree> tree;
};

}  // namespace pellor

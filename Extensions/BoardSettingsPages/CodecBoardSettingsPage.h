#pragma once
// The codec extension's property page: the codec filter's parameters and chip 0's registers.

#include <QPointer>

#include "Extensions/BoardSettingsPages/BoardControlInterfaces.h"
#include "Extensions/BoardSettingsPages/BoardSettingsPageBase.h"
#include "Extensions/BoardSettingsPages/vrd2CodecOptionTree.h"

namespace cabrix {

class BoardSettingsPage : public board_pages::BoardSettingsPageBase {
 public:
  static constexpr int kDialogId = 100;
  static constexpr int kTreeId = 207;
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
  explicit BoardSettingsPage(LPUNKNOWN outer);
  ~BoardSettingsPage() override;

  vrd2CodecOptionTree* Tree() const { return tree; }

 protected:
  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnApplyChanges() override;

 private:
  ICodecBoardSettings* settings = nullptr;
  tCodecBoardParms parms{};
  tChipRegisterBlock registers;
  QPointer<vrd2CodecOptionTree> tree;
};

}  // namespace cabrix

#pragma once
// The capture extension's property page: the encoder parameters of both chips, the input connector and the
// chip registers.

#include <QPointer>

#include "Extensions/BoardSettingsPages/BoardControlInterfaces.h"
#include "Extensions/BoardSettingsPages/BoardSettingsPageBase.h"
#include "Extensions/BoardSettingsPages/vrd2CaptureOptionTree.h"

namespace quorrel {

class BoardSettingsPage : public board_pages::BoardSettingsPageBase {
 public:
  static constexpr int kDialogId = 100;
  static constexpr int kTreeId = 207;
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
  explicit BoardSettingsPage(LPUNKNOWN outer);
  ~BoardSettingsPage() override;

  vrd2CaptureOptionTree* Tree() const { return tree; }

 protected:
  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnApplyChanges() override;

 private:
  ICaptureBoardSettings* settings = nullptr;
  tCaptureBoardParms parms{};
  tChipRegisterBlock registers;
  DWORD connector = 0;
  QPointer<vrd2CaptureOptionTree> tree;
};

}  // namespace quorrel

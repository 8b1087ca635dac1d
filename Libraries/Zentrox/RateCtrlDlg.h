#pragma once
// "Set Target Bit Rate": a bit rate in Mbit/s and a luma:chroma ratio.

#include "Platform/Ui/Dialog.h"

class CRateCtrlDlg : public CDialog {
 public:
  explicit CRateCtrlDlg(QWidget* parent = nullptr);

  double m_dBitRate = 0;
  UINT m_nRatio = 0;

 protected:
  void BuildControls() override;
  void DoDataExchange(CDataExchange* pDX) override;
};

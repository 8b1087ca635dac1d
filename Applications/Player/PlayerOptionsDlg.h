#pragma once
// Dialog 135 "ZTC740 Options": the board's input and output connectors, NTSC or PAL, deinterlacing and the
// starting rate in megabits per second.

#include "Platform/Ui/Dialog.h"

class CPlayerOptionsDlg : public CDialog {
 public:
  explicit CPlayerOptionsDlg(QWidget* parent = nullptr);

  int inputConnector = 0;
  int outputConnector = 0;
  BYTE videoFormat = 0;
  ULONG rateControlSize = 0x8000;
  bool vClockPositive = false;

 protected:
  void BuildControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

 private:
  float rateMbps_ = 0;
  // The number and the bytes-per-megabit factor the dialog opened with.
  float openingMbps_ = 0;
  float openingFactor_ = 0;
};

#pragma once
// "Change Value": edits one 32-bit number typed in decimal or "0x" hexadecimal and echoes it in both forms.

#include "Platform/Ui/Dialog.h"

class QLineEdit;

class CItemEditorDlg : public CDialog {
 public:
  explicit CItemEditorDlg(QWidget* parent = nullptr);

  DWORD m_nValue = 0;

 protected:
  void BuildControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void OnChangeInput();
  void ShowValue();

  QLineEdit* m_input = nullptr;
  QLineEdit* m_decimal = nullptr;
  QLineEdit* m_hex = nullptr;
};

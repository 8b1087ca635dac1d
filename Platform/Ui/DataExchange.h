#pragma once
// Dialog data exchange: moves member values into controls (load) and back with validation (save). A value
// that does not parse or lies outside its range gets the standard refusal prompt, the control gets the
// focus and the exchange fails; later exchanges of the same pass are skipped.

#include <QString>

#include "Platform/Ui/DialogControls.h"
#include "Platform/Ui/WinUser.h"

class QWidget;

class CDataExchange {
 public:
  CDataExchange(QWidget* dialog, BOOL saveAndValidate)
      : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

  // The control about to be exchanged; remembered so that a failure can give it the focus.
  QWidget* PrepareCtrl(int nIDC);
  QWidget* PrepareEditCtrl(int nIDC) { return PrepareCtrl(nIDC); }
  // Ends the pass as failed: focus to the last prepared control (its text selected when it is an edit).
  void Fail();
  bool Failed() const { return failed_; }

  QWidget* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  int m_idLastControl = 0;

 private:
  bool failed_ = false;
};

// Numbers load as "%d", "%u", "%.6g" (float) and "%.15g" (double). Refusal prompts: "Please enter an
// integer." (int), "Please enter a positive integer." (unsigned), "Please enter an integer between 0 and
// 255." (BYTE), "Please enter a number." (float, double).
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, QString& value);
// Range checks after an exchange: "Please enter an integer between %1 and %2." / "Please enter a number
// between %1 and %2."
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal);

// Binds a member pointer to the dialog's control of that id.
template <class Control>
void DDX_Control(CDataExchange* pDX, int nIDC, Control*& control) {
  if (!control) control = GetDlgItemAs<Control>(pDX->m_pDlgWnd, nIDC);
}

namespace ztc::ui {

// Whole decimal numbers the way the exchange reads them: nothing but blanks around the number.
bool ParseInt(const QString& text, int& value);
bool ParseUInt(const QString& text, UINT& value);  // no sign
bool ParseDouble(const QString& text, double& value);

}  // namespace ztc::ui

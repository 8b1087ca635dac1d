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

void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, QString& value);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);

// Binds a member pointer to the dialog's control of that id.
template <class Control>
void DDX_Control(CDataExchange* pDX, int nIDC, Control*& control) {
  if (!control) control = GetDlgItemAs<Control>(pDX->m_pDlgWnd, nIDC);
}

namespace ztc::ui {

// Reads a whole decimal integer the way the exchange does ("%d" with nothing but blanks around it).
bool ParseInt(const QString& text, int& value);

}  // namespace ztc::ui

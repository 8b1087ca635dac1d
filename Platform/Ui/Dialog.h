#pragma once
// The dialog base of every dialog program, in the shape of a template dialog: the subclass builds its
// controls with their ids in BuildControls (its dialog template) and binds handlers there; OnInitDialog runs
// when the dialog opens; DoDataExchange moves member values into the controls and back; DoModal runs it.
// Buttons IDOK and IDCANCEL end the dialog through OnOK and OnCancel unless the subclass binds them itself;
// sliders and scroll bars report to OnHScroll / OnVScroll with the scroll codes (SB_...).

#include <QDialog>
#include <functional>
#include <set>

#include "Platform/Ui/DataExchange.h"
#include "Platform/Ui/DialogControls.h"
#include "Platform/Ui/WinUser.h"

class QAbstractSlider;

class CDialog : public QDialog {
 public:
  explicit CDialog(UINT nIDTemplate, QWidget* parent = nullptr);
  ~CDialog() override;

  UINT GetTemplateID() const { return templateId_; }

  // Builds the controls, runs OnInitDialog and the dialog's event loop; returns the EndDialog result.
  INT_PTR DoModal();
  // Builds the controls and runs OnInitDialog without a loop of its own (modeless; tests drive it so).
  BOOL Create();
  void EndDialog(int nResult);
  // The result that EndDialog gave, -1 while the dialog is open.
  int GetEndResult() const { return endResult_; }

  // Loads the controls from the members (FALSE) or saves and validates them (TRUE); false on a refusal.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  QWidget* GetDlgItem(int nID) const { return ::GetDlgItem(this, nID); }
  template <class Control>
  Control* GetDlgItemAs(int nID) const {
    return ::GetDlgItemAs<Control>(this, nID);
  }
  void SetDlgItemText(int nID, const QString& text);
  QString GetDlgItemText(int nID) const;

  // Enter and Escape (and the close box) reach OnOK and OnCancel.
  void accept() override;
  void reject() override;

 protected:
  // The dialog template: create the child controls, give each its id (AddControl) and bind handlers.
  virtual void BuildControls() = 0;
  // Base: loads the controls from the members; returns TRUE.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange* pDX);
  // Base: saves the data and ends with IDOK when it is valid.
  virtual void OnOK();
  // Base: ends with IDCANCEL.
  virtual void OnCancel();
  virtual void OnHScroll(UINT nSBCode, UINT nPos, QAbstractSlider* pScrollBar);
  virtual void OnVScroll(UINT nSBCode, UINT nPos, QAbstractSlider* pScrollBar);
  // The dialog window itself received the keyboard focus.
  virtual void OnSetFocus();

  // Creates a control of the given class as a child of parent (the dialog when null) with its id.
  template <class Control, class... Args>
  Control* AddControl(int nID, QWidget* parent, Args&&... args) {
    auto* control = new Control(std::forward<Args>(args)..., parent ? parent : this);
    SetDlgCtrlID(control, nID);
    return control;
  }

  // Handler bindings (the dialog's message map): a button press, a change of an edit's text (also when the
  // program sets the text).
  void OnBnClicked(int nID, std::function<void()> handler);
  void OnEnChange(int nID, std::function<void()> handler);

  void focusInEvent(QFocusEvent* event) override;

 private:
  void EnsureBuilt();
  void BindSliders();

  UINT templateId_;
  bool built_ = false;
  int endResult_ = -1;
  std::set<int> boundButtons_;
};

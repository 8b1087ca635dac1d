/*
 * Runs dialogs on QDialog with member exchange and scroll-bar style notifications. Controls are
 * built and wired once, on the first DoModal or Create, and each of these calls then runs
 * OnInitDialog, which by default loads the members into the controls. OnOK saves them back and
 * closes only if the exchange passes; accept and reject lead to the same OnOK and OnCancel as the
 * buttons.
 */
#include "Platform/Ui/Dialog.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QFocusEvent>
#include <QLineEdit>

CDialog::CDialog(UINT nIDTemplate, QWidget* parent) : QDialog(parent), templateId_(nIDTemplate) {}

CDialog::~CDialog() = default;

void CDialog::EnsureBuilt() {
  if (built_) return;
  built_ = true;
  BuildControls();
  for (int id : {IDOK, IDCANCEL}) {
    // A button that BuildControls bound through OnBnClicked keeps that handler alone; adding the
    // default would run both on one click.
    if (boundButtons_.count(id)) continue;
    if (auto* button = GetDlgItemAs<QAbstractButton>(id)) {
      connect(button, &QAbstractButton::clicked, this, [this, id] { id == IDOK ? OnOK() : OnCancel(); });
    }
  }
  BindSliders();
}

void CDialog::BindSliders() {
  for (QAbstractSlider* slider : findChildren<QAbstractSlider*>()) {
    auto report = [this, slider](UINT code) {
      const UINT pos = static_cast<UINT>(slider->sliderPosition());
      if (slider->orientation() == Qt::Horizontal) {
        OnHScroll(code, pos, slider);
      } else {
        OnVScroll(code, pos, slider);
      }
    };
    // The action is reported before the slider takes the new value; its position already holds it.
    connect(slider, &QAbstractSlider::actionTriggered, this, [report](int action) {
      switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
          report(SB_LINEUP);
          break;
        case QAbstractSlider::SliderSingleStepAdd:
          report(SB_LINEDOWN);
          break;
        case QAbstractSlider::SliderPageStepSub:
          report(SB_PAGEUP);
          break;
        case QAbstractSlider::SliderPageStepAdd:
          report(SB_PAGEDOWN);
          break;
        case QAbstractSlider::SliderToMinimum:
          report(SB_TOP);
          break;
        case QAbstractSlider::SliderToMaximum:
          report(SB_BOTTOM);
          break;
        case QAbstractSlider::SliderMove:
          report(SB_THUMBTRACK);
          break;
        default:
          break;
      }
    });
    connect(slider, &QAbstractSlider::sliderReleased, this, [report] {
      // The final position goes out before the end-of-scroll notice, both carrying the same slider
      // position.
      report(SB_THUMBPOSITION);
      report(SB_ENDSCROLL);
    });
  }
}

INT_PTR CDialog::DoModal() {
  EnsureBuilt();
  // -1 stands for "EndDialog not called yet", so it cannot serve as a result of its own.
  endResult_ = -1;
  OnInitDialog();
  // If OnInitDialog already ended the dialog, exec() would show it again and wait for a second
  // close.
  if (endResult_ != -1) return endResult_;
  const int result = exec();
  return endResult_ != -1 ? endResult_ : result;
}

BOOL CDialog::Create() {
  EnsureBuilt();
  endResult_ = -1;
  OnInitDialog();
  return TRUE;
}

void CDialog::EndDialog(int nResult) {
  endResult_ = nResult;
  // done() is called directly because accept() and reject() are overridden to call OnOK and
  // OnCancel, which lead back here.
  done(nResult);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return !dx.Failed();
}

void CDialog::SetDlgItemText(int nID, const QString& text) {
  SetWindowText(GetDlgItem(nID), text);
}

QString CDialog::GetDlgItemText(int nID) const {
  return GetWindowText(GetDlgItem(nID));
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

void CDialog::OnHScroll(UINT, UINT, QAbstractSlider*) {}

void CDialog::OnVScroll(UINT, UINT, QAbstractSlider*) {}

void CDialog::OnSetFocus() {}

void CDialog::OnBnClicked(int nID, std::function<void()> handler) {
  // Takes effect only if recorded before EnsureBuilt wires the defaults, so OK and Cancel handlers
  // belong in BuildControls.
  if (nID == IDOK || nID == IDCANCEL) boundButtons_.insert(nID);
  if (auto* button = GetDlgItemAs<QAbstractButton>(nID)) {
    connect(button, &QAbstractButton::clicked, this, [handler = std::move(handler)] { handler(); });
  }
}

void CDialog::OnEnChange(int nID, std::function<void()> handler) {
  if (auto* edit = GetDlgItemAs<QLineEdit>(nID)) {
    // textChanged also fires when code changes the text, so loading the controls can run the
    // handler too.
    connect(edit, &QLineEdit::textChanged, this, [handler = std::move(handler)] { handler(); });
  }
}

void CDialog::accept() {
  OnOK();
}

// QDialog calls this for Escape and for closing the window, so both pass through OnCancel.
void CDialog::reject() {
  OnCancel();
}

void CDialog::focusInEvent(QFocusEvent* event) {
  QDialog::focusInEvent(event);
  OnSetFocus();
}

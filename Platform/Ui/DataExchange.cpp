#include "Platform/Ui/DataExchange.h"

#include <QLineEdit>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "Platform/Ui/MessageBox.h"

namespace {
const char* const kParseIntPrompt = "Please enter an integer.";
const char* const kParseIntRangePrompt = "Please enter an integer between %1 and %2.";
}  // namespace

namespace ztc::ui {

bool ParseInt(const QString& text, int& value) {
  const QByteArray bytes = text.trimmed().toLatin1();
  if (bytes.isEmpty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(bytes.constData(), &end, 10);
  if (errno != 0 || end == bytes.constData() || *end != '\0') return false;
  if (parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(parsed);
  return true;
}

}  // namespace ztc::ui

QWidget* CDataExchange::PrepareCtrl(int nIDC) {
  m_idLastControl = nIDC;
  return GetDlgItem(m_pDlgWnd, nIDC);
}

void CDataExchange::Fail() {
  failed_ = true;
  if (QWidget* control = GetDlgItem(m_pDlgWnd, m_idLastControl)) {
    control->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->Failed()) return;
  QWidget* control = pDX->PrepareEditCtrl(nIDC);
  if (!pDX->m_bSaveAndValidate) {
    SetWindowText(control, QString::number(value));
    return;
  }
  int parsed = 0;
  if (!ztc::ui::ParseInt(GetWindowText(control), parsed)) {
    AfxMessageBox(kParseIntPrompt, MB_ICONEXCLAMATION);
    pDX->Fail();
    return;
  }
  value = parsed;
}

void DDX_Text(CDataExchange* pDX, int nIDC, QString& value) {
  if (pDX->Failed()) return;
  QWidget* control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = GetWindowText(control);
  } else {
    SetWindowText(control, value);
  }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
  if (value < minVal || value > maxVal) {
    AfxMessageBox(QString(kParseIntRangePrompt).arg(minVal).arg(maxVal), MB_ICONEXCLAMATION);
    pDX->Fail();
  }
}

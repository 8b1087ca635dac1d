/*
 * Moves numbers and text between a dialog's members and its controls, and refuses bad input with a
 * message box. The numeric DDX_Text overloads hand their formatted text, a parser and a prompt to
 * one shared routine, and the DDV checks then test the value it stored. Failure is a flag on the
 * CDataExchange that the exchanges and checks test first, so only the first bad field prompts. A
 * range check has to follow the exchange of its own control directly, because a refusal moves the
 * focus to the control prepared last.
 */
#include "Platform/Ui/DataExchange.h"

#include <QLineEdit>
#include <QWidget>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Platform/Ui/MessageBox.h"

namespace {

const char* const kParseIntPrompt = "Please enter an integer.";
const char* const kParseUIntPrompt = "Please enter a positive integer.";
const char* const kParseBytePrompt = "Please enter an integer between 0 and 255.";
const char* const kParseRealPrompt = "Please enter a number.";
const char* const kParseIntRangePrompt = "Please enter an integer between %1 and %2.";
const char* const kParseRealRangePrompt = "Please enter a number between %1 and %2.";

// Loads the text, or on saving parses it and stores it or refuses with the prompt.
template <class Value, class Parse>
void ExchangeNumber(CDataExchange* pDX, int nIDC, Value& value, const QString& shown, Parse parse,
                    const char* prompt) {
  if (pDX->Failed()) return;
  QWidget* control = pDX->PrepareEditCtrl(nIDC);
  if (!pDX->m_bSaveAndValidate) {
    SetWindowText(control, shown);
    return;
  }
  // Parsing into a local leaves the member unchanged when the text is refused.
  Value parsed{};
  if (!parse(GetWindowText(control), parsed)) {
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    pDX->Fail();
    return;
  }
  value = parsed;
}

// By now the exchange has already stored the out-of-range value in the member; refusing fails the
// pass but does not restore the old value.
void RefuseRange(CDataExchange* pDX, const char* prompt, const QString& minVal, const QString& maxVal) {
  AfxMessageBox(QString(prompt).arg(minVal, maxVal), MB_ICONEXCLAMATION);
  pDX->Fail();
}

}  // namespace

namespace ztc::ui {

bool ParseInt(const QString& text, int& value) {
  const QByteArray bytes = text.trimmed().toLatin1();
  if (bytes.isEmpty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would look
  // like a bad number.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(bytes.constData(), &end, 10);
  // "12a" stops at the "a" and is refused; for "abc" nothing is consumed and end stays at the
  // start.
  if (errno != 0 || end == bytes.constData() || *end != '\0') return false;
  // long long is wider than int: 3000000000 parses without an error but exceeds 2147483647.
  if (parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool ParseUInt(const QString& text, UINT& value) {
  const QByteArray bytes = text.trimmed().toLatin1();
  // strtoull takes a minus and negates the result as unsigned, so "-18446744073709551615" would
  // come out as 1.
  if (bytes.isEmpty() || bytes[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(bytes.constData(), &end, 10);
  if (errno != 0 || end == bytes.constData() || *end != '\0' || parsed > std::numeric_limits<UINT>::max()) {
    return false;
  }
  value = static_cast<UINT>(parsed);
  return true;
}

bool ParseDouble(const QString& text, double& value) {
  QByteArray bytes = text.trimmed().toLatin1();
  // from_chars does not accept a leading plus, though users may type one.
  if (bytes.startsWith('+')) bytes.remove(0, 1);
  if (bytes.isEmpty()) return false;
  // Independent of the locale: the decimal mark is the point.
  double parsed = 0;
  const char* end = bytes.constData() + bytes.size();
  const auto [stop, error] = std::from_chars(bytes.constData(), end, parsed);
  // Leftover text refuses "1,5", which stops at the comma; "1e999" is refused through the range
  // error.
  if (error != std::errc() || stop != end) return false;
  value = parsed;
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
  ExchangeNumber(pDX, nIDC, value, QString::number(value), ztc::ui::ParseInt, kParseIntPrompt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  ExchangeNumber(pDX, nIDC, value, QString::number(value), ztc::ui::ParseUInt, kParseUIntPrompt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
  auto parse = [](const QString& text, BYTE& out) {
    int parsed = 0;
    // Parsing as int first lets 256 be refused; a direct cast to BYTE would turn it into 0.
    if (!ztc::ui::ParseInt(text, parsed) || parsed < 0 || parsed > 255) return false;
    out = static_cast<BYTE>(parsed);
    return true;
  };
  ExchangeNumber(pDX, nIDC, value, QString::number(value), parse, kParseBytePrompt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
  auto parse = [](const QString& text, float& out) {
    double parsed = 0;
    // "1e39" is a valid double but lies beyond the largest float, about 3.4e38, and converting it
    // would be undefined.
    if (!ztc::ui::ParseDouble(text, parsed) || std::fabs(parsed) > std::numeric_limits<float>::max())
      return false;
    out = static_cast<float>(parsed);
    return true;
  };
  // Six digits show the float nearest 0.1 as 0.1, without the extra digits it gains as a double.
  ExchangeNumber(pDX, nIDC, value, QString::number(value, 'g', 6), parse, kParseRealPrompt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  ExchangeNumber(pDX, nIDC, value, QString::number(value, 'g', 15), ztc::ui::ParseDouble, kParseRealPrompt);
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
  // Loading skips the check, so a member outside the range is still shown; both bounds themselves
  // are accepted.
  if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
  if (value < minVal || value > maxVal) {
    RefuseRange(pDX, kParseIntRangePrompt, QString::number(minVal), QString::number(maxVal));
  }
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
  if (value < minVal || value > maxVal) {
    RefuseRange(pDX, kParseIntRangePrompt, QString::number(minVal), QString::number(maxVal));
  }
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal) {
  if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
  if (value < minVal || value > maxVal) {
    RefuseRange(pDX, kParseRealRangePrompt, QString::number(minVal, 'g', 15),
                QString::number(maxVal, 'g', 15));
  }
}

/*
 * Wraps a QLineEdit or a QPlainTextEdit, chosen once in Create by kMultiLine, as the editor of a
 * tree row. The control holds the text; the setters format into it and the getters parse it again
 * at each call. Text and SetText find out which control is present, so the code built on them need
 * not know. Without an editor the setters do nothing and the getters report failure or an empty
 * string.
 */
#include "Extensions/OptionTree/OptionEditItem.h"

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

BOOL OptionEditItem::Create(DWORD style, DWORD extraStyle) {
  if (!CanCreateEditor()) return 0;
  editStyle = style;
  extraStyle_ = extraStyle;
  // Password and numeric handling belong to the single-line control: a multi-line edit gets
  // neither echo mode nor validator, though DisplayText and GetDecimal still look at those style
  // bits.
  if ((style & kMultiLine) != 0) {
    auto* edit = new QPlainTextEdit;
    edit->setFrameShape(QFrame::StyledPanel);
    AdoptEditor(edit);
    rowHeight = 75;
  } else {
    auto* edit = new QLineEdit;
    if ((style & kPassword) != 0) edit->setEchoMode(QLineEdit::Password);
    // The pattern also admits an empty text, so the user can clear the field. The edit is the
    // validator's parent and deletes it.
    if ((style & kNumeric) != 0)
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setFrame(true);
    edit->setCursorPosition(0);
    AdoptEditor(edit);
  }
  return 1;
}

QString OptionEditItem::Text() const {
  if (auto* line = qobject_cast<QLineEdit*>(Editor())) return line->text();
  if (auto* lines = qobject_cast<QPlainTextEdit*>(Editor())) return lines->toPlainText();
  return QString();
}

QString OptionEditItem::DisplayText() const {
  const QString text = Text();
  return (editStyle & kPassword) != 0 ? QString(text.size(), QLatin1Char('*')) : text;
}

void OptionEditItem::SetText(const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(Editor())) {
    line->setText(text);
    // setText leaves the cursor at the end, which would scroll a long text to its tail; position 0
    // shows its beginning.
    line->setCursorPosition(0);
  } else if (auto* lines = qobject_cast<QPlainTextEdit*>(Editor())) {
    lines->setPlainText(text);
  }
}

void OptionEditItem::SetDecimal(int value) {
  if (Editor() != nullptr) SetText(QString::asprintf("%d", value));
}

void OptionEditItem::SetHex32(DWORD value) {
  // Pads to eight digits: 42 becomes "0x0000002A", which GetHex reads back as 42.
  if (Editor() != nullptr) SetText(QString::asprintf("0x%08X", value));
}

void OptionEditItem::SetHex16(DWORD value) {
  // Four digits is a minimum, not a limit: 0x2A gives "0x002A", but 0x12345 gives "0x12345".
  if (Editor() != nullptr) SetText(QString::asprintf("0x%04X", value));
}

BOOL OptionEditItem::GetHex(DWORD& value) const {
  value = 0;
  if (Editor() == nullptr) return 0;
  const std::string text = Text().toStdString();
  // The pattern "0x%X": the literal prefix, then one hexadecimal number as the conversion reads it.
  if (text.compare(0, 2, "0x") != 0) return 0;
  const char* start = text.c_str() + 2;
  char* end = nullptr;
  const unsigned long long number = std::strtoull(start, &end, 16);
  // No digit was converted, as for "0x" or "0xZZ". Trailing text is no failure: "0x1FZ" gives 31.
  if (end == start) return 0;
  // Keeps the low 32 bits, so "0x1FFFFFFFF" yields 0xFFFFFFFF.
  value = static_cast<DWORD>(number);
  return 1;
}

#ifndef OPTIONTREE_HEX_EDITS_ONLY
bool OptionEditItem::IsDecimalText(const QString& text) {
  static const QString kDigits = QStringLiteral("1234567890");
  static const QString kRefused =
      QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ`~[]{}-_=+\\|'/?>,<");
  bool digit = false;
  for (QChar c : text) {
    // Characters in neither list, such as a space or a full stop, are passed over: "12.5" is
    // accepted and GetDecimal reads 12 from it, while "-5" is refused.
    if (kRefused.contains(c)) return false;
    if (kDigits.contains(c)) digit = true;
  }
  return digit;
}

BOOL OptionEditItem::GetDecimal(int& value) const {
  value = 0;
  if (Editor() == nullptr || (editStyle & kNumeric) == 0) return 0;
  const QString text = Text();
  if (!IsDecimalText(text)) return 0;
  // The leading decimal number; one beyond the 32-bit range is held at its limit.
  const std::string bytes = text.toStdString();
  errno = 0;
  // strtoll itself stops at the long long limits, so even a huge number arrives here as a large
  // value that the next line cuts down: "3000000000" becomes 2147483647.
  long long number = std::strtoll(bytes.c_str(), nullptr, 10);
  if (number > INT_MAX) number = INT_MAX;
  if (number < INT_MIN) number = INT_MIN;
  value = static_cast<int>(number);
  return 1;
}
#endif

void OptionEditItem::ShowEditor() {
  if (Editor() == nullptr) return;
  if (auto* line = qobject_cast<QLineEdit*>(Editor())) line->setCursorPosition(0);
  OptionWindowItem::ShowEditor();
}

void OptionEditItem::DrawValue(QPainter* painter, const QRect& rect) {
  if (!BeginDrawValue(painter, rect)) return;
  const QString text = DisplayText();
  if ((editStyle & kMultiLine) != 0)
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  else
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void OptionEditItem::OnDeselect() {
  HideEditor();
}

bool OptionEditItem::OnEditorKey(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Returning false leaves Enter to the control as a line break. A multi-line edit without
    // kWantReturn commits on Enter like a single-line one.
    if ((editStyle & kMultiLine) != 0 && (extraStyle_ & kWantReturn) != 0) return false;
    Commit();
    return true;
  }
  // The edit keeps Tab and Escape from the page's dialog and does nothing with them.
  return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape;
}

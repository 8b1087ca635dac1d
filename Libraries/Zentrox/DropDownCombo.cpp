/*
 * Makes a combo box drop its selection as soon as the user edits the text, while keeping the text
 * and cursor position.
 */
#include "Libraries/Zentrox/DropDownCombo.h"

#include <QLineEdit>

DropDownCombo::DropDownCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // textEdited reports user edits only, so the setEditText call below does not run this handler
  // again. Clearing the index also clears the field, hence the restored text and cursor.
  connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    if (currentIndex() == -1) return;
    const int cursor = lineEdit()->cursorPosition();
    setCurrentIndex(-1);
    setEditText(text);
    lineEdit()->setCursorPosition(cursor);
  });
}

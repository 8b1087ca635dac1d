#include "Libraries/Zentrox/tests/ModalAnswer.h"

#include <QAbstractButton>
#include <QLineEdit>

#include "Platform/Ui/DialogControls.h"

namespace zentrox::testing {

void TypeText(QWidget* dialog, int editId, const QString& text) {
  auto* edit = GetDlgItemAs<QLineEdit>(dialog, editId);
  if (!edit) return;
  edit->clear();
  // Unlike setText, insert is subject to the edit's validator.
  edit->insert(text);
}

void Click(QWidget* dialog, int buttonId) {
  if (auto* button = GetDlgItemAs<QAbstractButton>(dialog, buttonId)) button->click();
}

}  // namespace zentrox::testing

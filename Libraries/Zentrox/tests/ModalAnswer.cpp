/*
 * Drives dialogs from tests: a polling timer acts on a modal dialog while the code that opened it
 * is blocked, and two helpers type and click by control id.
 */
#include "Libraries/Zentrox/tests/ModalAnswer.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <memory>

#include "Platform/Ui/DialogControls.h"

namespace zentrox::testing {

void AnswerNextModalWidget(std::function<bool(QWidget*)> action) {
  auto* timer = new QTimer(QApplication::instance());
  // Shared with the callback, which outlives this function.
  auto elapsed = std::make_shared<QElapsedTimer>();
  elapsed->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, elapsed, action] {
    QWidget* modal = QApplication::activeModalWidget();
    // An action that returns false declines the widget, and polling goes on.
    if (modal && modal->isVisible() && action(modal)) {
      timer->stop();
      timer->deleteLater();
      return;
    }
    if (elapsed->elapsed() > 20000) {
      // With no modal dialog open, the timeout merely ends the polling.
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(5);
}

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

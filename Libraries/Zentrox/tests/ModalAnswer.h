#pragma once
// Answers the next modal dialog that opens: once a dialog of the class is the active modal widget, the
// action runs on it (typing, clicking OK ...). A dialog left open after about 20 s is cancelled so that a
// failing test cannot hang.

#include <QApplication>
#include <QTimer>
#include <functional>

class CDialog;

namespace zentrox::testing {

void AnswerNextModalWidget(std::function<bool(QWidget*)> action);

template <class Dialog>
void AnswerNextModal(std::function<void(Dialog&)> action) {
  AnswerNextModalWidget([action](QWidget* widget) {
    auto* dialog = dynamic_cast<Dialog*>(widget);
    if (!dialog) return false;
    action(*dialog);
    return true;
  });
}

// Types text into an edit of the dialog and clicks a button (IDOK, IDCANCEL ...).
void TypeText(QWidget* dialog, int editId, const QString& text);
void Click(QWidget* dialog, int buttonId);

}  // namespace zentrox::testing

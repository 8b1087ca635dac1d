#pragma once
// Answers the next modal dialog of a class (the platform's AnswerNextModalWidget): once a dialog of the class
// is the active modal widget, the action runs on it (typing, clicking OK ...).

#include <QApplication>
#include <QTimer>
#include <functional>

#include "Platform/Ui/Testing/UiTestApplication.h"

class CDialog;

namespace zentrox::testing {

using ztc::ui::testing::AnswerNextModalWidget;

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

#pragma once
// The one QApplication of a test process that drives dialogs (made on first use, on the calling thread,
// which becomes the user-interface thread).

#include <functional>

class QApplication;
class QWidget;

namespace ztc::ui::testing {

QApplication& UiApplication();

// Runs the event loop until done() holds or about 30 s passed (for work that other threads or processes
// finish); returns done().
bool ProcessEventsUntil(const std::function<bool()>& done);

// Answers the next modal window that opens (a dialog's own loop, a file dialog, from any thread): once a
// visible window is the active modal widget, action runs on it on the UI thread and returns true when it
// took it (typing, clicking OK ...). A window left open after about 20 s is cancelled so that a failing test
// cannot hang.
void AnswerNextModalWidget(std::function<bool(QWidget*)> action);

}  // namespace ztc::ui::testing

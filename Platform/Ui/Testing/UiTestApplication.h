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

// Answers the next modal window that opens (a dialog's own loop, a file dialog): act runs on the UI thread
// with that window once it is the active modal widget, and must close it.
void WhenModalShows(const std::function<void(QWidget*)>& act);

}  // namespace ztc::ui::testing

#pragma once
// The one QApplication of a test process that drives dialogs (made on first use, on the calling thread,
// which becomes the user-interface thread).

#include <functional>

class QApplication;

namespace ztc::ui::testing {

QApplication& UiApplication();

// Runs the event loop until done() holds or about 30 s passed (for work that other threads or processes
// finish); returns done().
bool ProcessEventsUntil(const std::function<bool()>& done);

}  // namespace ztc::ui::testing

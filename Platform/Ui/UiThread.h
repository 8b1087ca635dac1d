#pragma once
// The user-interface thread: widgets are made and shown on it only. Other threads hand it work and wait.

#include <functional>

namespace ztc::ui {

// True on the thread that runs the application's event loop (or when there is no application yet).
bool IsUiThread();

// Runs f on the user-interface thread and returns when it has run: at once on that thread, else as a
// queued call that this thread waits for (the UI thread must be dispatching events).
void RunOnUiThread(const std::function<void()>& f);

}  // namespace ztc::ui

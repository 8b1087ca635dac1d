#include "Platform/Ui/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ztc::ui {
namespace {

// Orders the hand-over from another thread to the UI thread: the caller holds it while it posts the call;
// the UI thread takes it before it runs the call and to report that it has run. Never held while the call
// runs, so a call may itself show a modal window.
std::mutex handOverMutex;
std::condition_variable handOverDone;

}  // namespace

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void RunOnUiThread(const std::function<void()>& f) {
  if (IsUiThread()) {
    f();
    return;
  }
  auto done = std::make_shared<bool>(false);
  std::unique_lock lock(handOverMutex);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&f, done] {
        { std::lock_guard uiLock(handOverMutex); }  // the caller's writes are ordered before f runs
        f();
        std::lock_guard uiLock(handOverMutex);
        *done = true;
        handOverDone.notify_all();
      },
      Qt::QueuedConnection);
  handOverDone.wait(lock, [&] { return *done; });
}

}  // namespace ztc::ui

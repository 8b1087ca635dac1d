/*
 * Provides a test process with its QApplication and polls its event loop, both to wait for other
 * threads and to answer modal windows. A window is given up after 20 s, before the 30 s wait ends,
 * so a stuck dialog is cancelled while events still run.
 */
#include "Platform/Ui/Testing/UiTestApplication.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <memory>

// Fontconfig keeps its configuration until the process ends; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace ztc::ui::testing {

QApplication& UiApplication() {
  // Static because QApplication keeps referring to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "ztc-ui-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // lives until the process ends
  return *app;
}

bool ProcessEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 30000) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

void AnswerNextModalWidget(std::function<bool(QWidget*)> action) {
  auto* timer = new QTimer(QApplication::instance());
  auto elapsed = std::make_shared<QElapsedTimer>();
  elapsed->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, elapsed, action] {
    QWidget* modal = QApplication::activeModalWidget();
    // When action returns false the timer keeps running and asks again 5 ms later.
    if (modal && modal->isVisible() && action(modal)) {
      timer->stop();
      timer->deleteLater();
      return;
    }
    if (elapsed->elapsed() > 20000) {
      // A modal widget that is not a QDialog is left open.
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(5);
}

}  // namespace ztc::ui::testing

#include "Platform/Ui/WinApp.h"

#include <QApplication>
#include <cstdlib>

namespace {
CWinApp* theApp = nullptr;  // set and cleared on the UI thread only
}

CWinApp::CWinApp(const QString& appName) : m_pszAppName(appName) {
  theApp = this;
}

CWinApp::~CWinApp() {
  if (theApp == this) theApp = nullptr;
}

BOOL CWinApp::InitInstance() {
  return TRUE;
}

int CWinApp::ExitInstance() {
  return 0;
}

CWinApp* AfxGetApp() {
  return theApp;
}

int AfxWinMain(CWinApp& app, int argc, char** argv) {
  // Without any screen the program still runs, on the off-screen platform.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  QApplication qtApp(argc, argv);
  QCoreApplication::setApplicationName(app.m_pszAppName);
  if (app.InitInstance()) qtApp.exec();
  return app.ExitInstance();
}

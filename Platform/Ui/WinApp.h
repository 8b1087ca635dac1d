#pragma once
// The application object of a dialog program: the program's main() hands it to AfxWinMain, which makes the
// QApplication named after the program, runs InitInstance (where a dialog program runs its main dialog
// modally and returns FALSE) and then ExitInstance.

#include <QString>

#include "Platform/Ui/WinUser.h"

class QWidget;

class CWinApp {
 public:
  explicit CWinApp(const QString& appName);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Base: TRUE.
  virtual BOOL InitInstance();
  // Base: 0, the program's exit code.
  virtual int ExitInstance();

  // The company key under HKEY_CURRENT_USER\Software that the program's settings live in.
  void SetRegistryKey(const QString& company) { m_pszRegistryKey = company; }

  QString m_pszAppName;
  QString m_pszRegistryKey;
  QWidget* m_pMainWnd = nullptr;
};

// The application object of this process, or null.
CWinApp* AfxGetApp();

// Runs the program; its exit code.
int AfxWinMain(CWinApp& app, int argc, char** argv);

#pragma once
// Module state: which module's application object the running code sees. A module (the program, or a
// shared library with an application object of its own) switches to its state while its exports run
// and gives the caller's state back on every way out. While a module's state is current, message boxes
// carry that application's name as their caption.

#include <QString>

class CWinApp;

namespace zentrox {

struct ModuleState {
  CWinApp* app = nullptr;  // null: the process's application object (AfxGetApp)
};

// The state in force on this thread (the process's own when no module switched).
ModuleState* CurrentModuleState();

// The application object seen by code running now.
CWinApp* CurrentApp();

// Makes a module's state current for the life of the object.
class ModuleStateScope {
 public:
  explicit ModuleStateScope(ModuleState* state);
  ~ModuleStateScope();
  ModuleStateScope(const ModuleStateScope&) = delete;
  ModuleStateScope& operator=(const ModuleStateScope&) = delete;

 private:
  ModuleState* previous_;
  QString previousName_;
  bool renamed_ = false;
};

// The registry path "Software\<registry key>\<application name>\Settings" of the current application.
QString SettingsKeyPath();

}  // namespace zentrox

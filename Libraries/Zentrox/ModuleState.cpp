/*
 * Keeps a pointer per thread to the module state in force and falls back to one process-wide state
 * while that pointer is null. Scope objects nest: each saves the pointer it replaces and restores
 * it when destroyed, so they have to end in reverse order, on the thread that made them. The
 * application lookup and the settings path both start from this pointer.
 */
#include "Libraries/Zentrox/ModuleState.h"

#include <QCoreApplication>

#include "Platform/Ui/WinApp.h"

namespace zentrox {

namespace {
ModuleState processState;
thread_local ModuleState* current = nullptr;

void SetApplicationName(const QString& name) {
  if (QCoreApplication::instance()) QCoreApplication::setApplicationName(name);
}
}  // namespace

ModuleState* CurrentModuleState() {
  return current ? current : &processState;
}

CWinApp* CurrentApp() {
  CWinApp* app = CurrentModuleState()->app;
  return app ? app : AfxGetApp();
}

ModuleStateScope::ModuleStateScope(ModuleState* state) : previous_(current) {
  current = state;
  // Unlike the pointer, the Qt application name is shared by all threads. It is saved and changed
  // only when the state has an application object, and renamed_ tells the destructor whether to
  // restore it.
  if (QCoreApplication::instance() && state && state->app) {
    previousName_ = QCoreApplication::applicationName();
    renamed_ = true;
    SetApplicationName(state->app->m_pszAppName);
  }
}

ModuleStateScope::~ModuleStateScope() {
  current = previous_;
  if (renamed_) SetApplicationName(previousName_);
}

QString SettingsKeyPath() {
  CWinApp* app = CurrentApp();
  const QString company = app ? app->m_pszRegistryKey : QString();
  const QString name = app ? app->m_pszAppName : QString();
  return QStringLiteral("Software\\%1\\%2\\Settings").arg(company, name);
}

}  // namespace zentrox

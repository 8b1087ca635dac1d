#include "Libraries/Zentrox/ZentroxApp.h"

CZentroxApp::CZentroxApp() : CWinApp("Zentrox") {}

BOOL CZentroxApp::InitInstance() {
  const BOOL ok = CWinApp::InitInstance();
  SetRegistryKey("Norwend");
  return ok;
}

namespace zentrox {

namespace {
// The one application object, initialised when the library is loaded into a process.
struct LibraryInstance {
  LibraryInstance() {
    app.InitInstance();
    state.app = &app;
  }
  CZentroxApp app;
  ModuleState state;
};

LibraryInstance& Instance() {
  static LibraryInstance instance;
  return instance;
}

[[maybe_unused]] const bool attached = (Instance(), true);
}  // namespace

ModuleState* LibraryModuleState() {
  return &Instance().state;
}

}  // namespace zentrox

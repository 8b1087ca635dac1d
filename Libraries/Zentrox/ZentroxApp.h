#pragma once
// The library's application object: its settings live under HKEY_CURRENT_USER\Software\Norwend\Zentrox.

#include "Libraries/Zentrox/ModuleState.h"
#include "Platform/Ui/WinApp.h"

class CZentroxApp : public CWinApp {
 public:
  CZentroxApp();
  BOOL InitInstance() override;
};

namespace zentrox {

// The library's own module state (its application object is the one CZentroxApp).
ModuleState* LibraryModuleState();

}  // namespace zentrox

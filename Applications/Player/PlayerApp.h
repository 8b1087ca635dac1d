#pragma once
// The player's application object: runs the main dialog modally, its settings under
// HKEY_CURRENT_USER\Software\Norwend\Orvane.

#include "Platform/Ui/WinApp.h"

class CPlayerApp : public CWinApp {
 public:
  CPlayerApp();
  BOOL InitInstance() override;
};

#pragma once
// The demonstration's application object: runs the demonstration dialog modally; the program ends with it.

#include "Platform/Ui/WinApp.h"

class CDemoApp : public CWinApp {
 public:
  CDemoApp();
  BOOL InitInstance() override;
};

#pragma once
// The checker's application object: runs dialog 102 modally; the program ends when it closes.

#include "Platform/Ui/WinApp.h"

class CLumivetApp : public CWinApp {
 public:
  CLumivetApp();
  BOOL InitInstance() override;
};

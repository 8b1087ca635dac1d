#pragma once
// The source creator's application object: runs dialog 102 modally; the program ends when it closes.

#include "Platform/Ui/WinApp.h"

class CSourceCreatorApp : public CWinApp {
 public:
  CSourceCreatorApp();
  BOOL InitInstance() override;
};

#pragma once
// The application object: starts the imaging layer, runs the comparison dialog modally, shuts it down.

#include "Platform/Ui/WinApp.h"

class CStillCompareApp : public CWinApp {
 public:
  CStillCompareApp();
  BOOL InitInstance() override;
};

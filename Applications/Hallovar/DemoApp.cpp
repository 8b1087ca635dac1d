/*
 * Opens COM, runs the dialog in its own scope, and tears the dialog's graph down before the dialog
 * is destroyed and COM is closed.
 */
#include "Applications/Hallovar/DemoApp.h"

#include "Applications/Hallovar/DemoDlg.h"
#include "Filters/Common/UiBridge/FilterMessageBoxUi.h"
#include "Platform/Com/ComApi.h"

CDemoApp::CDemoApp() : CWinApp("Hallovar") {}

BOOL CDemoApp::InitInstance() {
  CWinApp::InitInstance();
  SetRegistryKey("Norwend");
  CoInitialize(nullptr);
  ztc::filters::EnableFilterMessageBoxes();
  {
    CDemoDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    dlg.TearDownGraph();
  }
  CoUninitialize();
  return FALSE;
}

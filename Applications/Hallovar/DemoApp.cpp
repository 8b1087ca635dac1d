/*
 * Keeps COM initialised around the dialog's whole life, graph teardown included, since the graph's
 * filters must be released before CoUninitialize. Returning FALSE skips the message loop.
 */
#include "Applications/Hallovar/DemoApp.h"

#include "Applications/Hallovar/DemoDlg.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Ui/MessageBox.h"

CDemoApp::CDemoApp() : CWinApp("Hallovar") {}

BOOL CDemoApp::InitInstance() {
  CWinApp::InitInstance();
  SetRegistryKey("Norwend");
  CoInitialize(nullptr);
  ztc::ui::InstallMessageBoxPresenter();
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

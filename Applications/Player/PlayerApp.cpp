/*
 * Starts COM, installs the Qt video window and message box presenters, and then runs the whole
 * program inside one modal dialog.
 */
#include "Applications/Player/PlayerApp.h"

#include "Applications/Player/PlayerDlg.h"
#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/Qt/QtVideoWindow.h"
#include "Platform/Ui/MessageBox.h"

CPlayerApp::CPlayerApp() : CWinApp("Orvane") {}

BOOL CPlayerApp::InitInstance() {
  CWinApp::InitInstance();
  CoInitialize(nullptr);
  dshow::qt::InstallVideoWindow();
  ztc::ui::InstallMessageBoxPresenter();
  SetRegistryKey("Norwend");
  {
    // The inner scope destroys the dialog, and the graph it owns, before CoUninitialize.
    CPlayerDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
  }
  CoUninitialize();
  return FALSE;
}

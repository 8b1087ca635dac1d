/*
 * Runs the whole program inside InitInstance, whose FALSE result then keeps the main message loop
 * from starting.
 */
#include "Applications/Lumivet/LumivetApp.h"

#include "Applications/Lumivet/LumivetDlg.h"

CLumivetApp::CLumivetApp() : CWinApp("Lumivet") {}

BOOL CLumivetApp::InitInstance() {
  CWinApp::InitInstance();
  SetRegistryKey("Norwend");
  CLumivetDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}

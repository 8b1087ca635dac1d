/*
 * Starts COM and GDI+, runs the dialog modally and shuts both down in reverse order.
 */
#include "Applications/Brendavo/SourceCreatorApp.h"

#include "Applications/Brendavo/SourceCreatorDlg.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Imaging/Gdiplus.h"

CSourceCreatorApp::CSourceCreatorApp() : CWinApp("Brendavo") {}

BOOL CSourceCreatorApp::InitInstance() {
  CWinApp::InitInstance();
  SetRegistryKey("Norwend");
  CoInitialize(nullptr);
  ULONG_PTR gdiplus = 0;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr);
  {
    // The inner scope destroys the dialog, and with it any graph, while COM is still initialized.
    CSourceCreatorDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
  }
  Gdiplus::GdiplusShutdown(gdiplus);
  CoUninitialize();
  // FALSE ends the program without entering a main message loop.
  return FALSE;
}

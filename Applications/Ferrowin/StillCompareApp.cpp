/*
 * InitInstance holds the whole run: the inner block destroys the dialog and its GDI+ images before
 * GdiplusShutdown, and returning FALSE ends the program without a message loop.
 */
#include "Applications/Ferrowin/StillCompareApp.h"

#include "Applications/Ferrowin/StillCompareDlg.h"
#include "Platform/Imaging/Gdiplus.h"

CStillCompareApp::CStillCompareApp() : CWinApp("Ferrowin") {}

BOOL CStillCompareApp::InitInstance() {
  CWinApp::InitInstance();
  SetRegistryKey("Norwend");
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  {
    CStillCompareDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
  }
  Gdiplus::GdiplusShutdown(token);
  return FALSE;
}

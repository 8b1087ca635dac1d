#pragma once
// A property page whose window is a Qt widget: the derived page builds its widget (a CDialog of the user
// interface layer, or any QWidget) in CreatePageWidget and names its title.

#include <QPointer>
#include <QWidget>

#include "Platform/DirectShow/CBasePropertyPage.h"

class CQtPropertyPage : public CBasePropertyPage {
 public:
  CQtPropertyPage(LPCSTR objectName, LPUNKNOWN outer, int dialogId, int titleId);

 protected:
  // The page's widget, made as a child of parent; the page owns it until Deactivate.
  virtual QWidget* CreatePageWidget(QWidget* parent) = 0;
  QWidget* PageWidget() const { return m_widget; }

  HWND CreatePageWindow(HWND parent) override;
  void DestroyPageWindow(HWND window) override;
  void ShowPageWindow(HWND window, bool show) override;
  void MovePageWindow(HWND window, const RECT& rect) override;
  SIZE GetPageSize() override;  // the widget's size hint (a default before it exists)

 private:
  QPointer<QWidget> m_widget;
};

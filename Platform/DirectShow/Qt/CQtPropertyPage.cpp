/*
 * Implements the window operations of a property page with a Qt widget, converting between window
 * handles and widgets at each call. The page's own CreatePageWidget builds the content, and
 * m_widget remembers it from creation to destruction for GetPageSize.
 */
#include "Platform/DirectShow/Qt/CQtPropertyPage.h"

#include "Platform/DirectShow/Qt/QtWindowHandles.h"

CQtPropertyPage::CQtPropertyPage(LPCSTR objectName, LPUNKNOWN outer, int dialogId, int titleId)
    : CBasePropertyPage(objectName, outer, dialogId, titleId) {}

HWND CQtPropertyPage::CreatePageWindow(HWND parent) {
  QWidget* widget = CreatePageWidget(dshow::qt::FromHwnd(parent));
  if (widget == nullptr) return nullptr;
  // Embedded in the host's frame, whatever kind of window the page built.
  widget->setWindowFlags(Qt::Widget);
  if (parent != nullptr) widget->setParent(dshow::qt::FromHwnd(parent));
  m_widget = widget;
  return dshow::qt::ToHwnd(widget);
}

void CQtPropertyPage::DestroyPageWindow(HWND window) {
  // Deleting the widget also detaches it from its parent; clearing m_widget sends GetPageSize back
  // to its default.
  delete dshow::qt::FromHwnd(window);
  m_widget = nullptr;
}

void CQtPropertyPage::ShowPageWindow(HWND window, bool show) {
  dshow::qt::FromHwnd(window)->setVisible(show);
}

void CQtPropertyPage::MovePageWindow(HWND window, const RECT& rect) {
  dshow::qt::FromHwnd(window)->setGeometry(rect.left, rect.top, rect.right - rect.left,
                                           rect.bottom - rect.top);
}

SIZE CQtPropertyPage::GetPageSize() {
  // Used while no widget exists, before creation or after destruction.
  if (m_widget == nullptr) return SIZE{400, 150};
  QSize hint = m_widget->sizeHint();
  return SIZE{hint.width(), hint.height()};
}

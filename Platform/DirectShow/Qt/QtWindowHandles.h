#pragma once
// Window handles of the media graph layer in the Qt user interface: an HWND or OAHWND is the address of the
// QWidget it names.

#include <QWidget>

#include "Platform/DirectShow/DirectShowTypes.h"

namespace dshow::qt {

inline HWND ToHwnd(QWidget* widget) {
  return reinterpret_cast<HWND>(widget);
}
inline QWidget* FromHwnd(HWND window) {
  return reinterpret_cast<QWidget*>(window);
}
inline OAHWND ToOaHwnd(QWidget* widget) {
  return reinterpret_cast<OAHWND>(widget);
}
inline QWidget* FromOaHwnd(OAHWND window) {
  return reinterpret_cast<QWidget*>(window);
}

}  // namespace dshow::qt

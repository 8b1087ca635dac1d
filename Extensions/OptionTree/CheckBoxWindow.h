#pragma once
// A window that paints a check box and its state text; a click on the box (or on the text, when shown)
// toggles it.

#include <QWidget>

#include "Platform/Base/WinTypes.h"

class OptionTree;

class CheckBoxWindow : public QWidget {
 public:
  static constexpr DWORD kDrawBox = 0x400;          // a box in the row's value when not editing
  static constexpr DWORD kShowStateText = 0x40000;  // the state text beside the box

  CheckBoxWindow() = default;

  QString uncheckedText = QStringLiteral("UnChecked");
  QString checkedText = QStringLiteral("Checked");
  QRect hitRect;
  BOOL checked = 0;
  OptionTree* tree = nullptr;
  DWORD styleFlags = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The box's rectangle in the client area, widened to the right edge when the text is shown.
  void UpdateHitRect();
  void resizeEvent(QResizeEvent* event) override;
};

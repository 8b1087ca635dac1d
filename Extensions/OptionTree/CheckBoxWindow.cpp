/*
 * Paints a check box from the checked flag and flips that flag on a left-button release inside
 * hitRect. Painting, resizing and releasing the button all recompute hitRect from styleFlags and
 * the window's size. A toggle changes checked and repaints, but does not notify the tree.
 */
#include "Extensions/OptionTree/CheckBoxWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "Extensions/OptionTree/OptionTree.h"
#include "Extensions/OptionTree/OptionTreeFonts.h"
#include "Extensions/OptionTree/SystemColours.h"

namespace {
const QRect kBox(1, 4, 14, 14);  // (1, 4, 15, 18)
}

void CheckBoxWindow::UpdateHitRect() {
  hitRect = kBox;
  // Only the right edge moves: in a window 100 pixels wide the hit area covers x 1 to 99, while y
  // stays 4 to 17.
  if ((styleFlags & kShowStateText) != 0) hitRect.setRight(rect().right());
}

void CheckBoxWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateHitRect();
}

void CheckBoxWindow::paintEvent(QPaintEvent*) {
  // The background colour depends on the tree, so nothing is painted until one is set.
  if (tree == nullptr) return;
  QPainter painter(this);
  painter.fillRect(rect(), tree->isEnabled() ? SystemColours::Window() : SystemColours::ButtonFace());
  QStyleOptionButton box;
  box.initFrom(this);
  box.rect = kBox;
  box.state |= checked != 0 ? QStyle::State_On : QStyle::State_Off;
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
  if ((styleFlags & kShowStateText) != 0) {
    if (OptionTreeFonts::Normal() != nullptr) painter.setFont(*OptionTreeFonts::Normal());
    painter.setPen(SystemColours::WindowText());
    painter.drawText(QRect(20, 0, width() - 20, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     checked != 0 ? checkedText : uncheckedText);
  }
  UpdateHitRect();
}

void CheckBoxWindow::mouseReleaseEvent(QMouseEvent* event) {
  // styleFlags is public and can change without a resize, so the area is refreshed before the
  // test.
  UpdateHitRect();
  if (event->button() == Qt::LeftButton && hitRect.contains(event->position().toPoint())) {
    checked = checked != 0 ? 0 : 1;
    update();
  }
  QWidget::mouseReleaseEvent(event);
}

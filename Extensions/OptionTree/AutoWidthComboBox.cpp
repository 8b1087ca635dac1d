/*
 * Measures the entries in the box's own font and sets the popup view's minimum width before the
 * base class opens it, so that the list is laid out with that width.
 */
#include "Extensions/OptionTree/AutoWidthComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>

int AutoWidthComboBox::DropWidth() const {
  const QFontMetrics metrics(font());
  const int zero = metrics.horizontalAdvance(QStringLiteral("0"));
  // An empty list gets the width of one "0", without room for a scroll bar.
  if (count() == 0) return zero;
  int widest = 0;
  for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
  return widest + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + zero;
}

void AutoWidthComboBox::showPopup() {
  view()->setMinimumWidth(DropWidth());
  QComboBox::showPopup();
}

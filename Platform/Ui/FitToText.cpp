/*
 * Grows a widget to its size hint, polishing it first because the hint depends on the style and
 * font applied then.
 */
#include "Platform/Ui/FitToText.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QScrollBar>
#include <algorithm>

namespace ztc::ui {

void FitWidthToRows(QListWidget* list) {
  if (!list || list->count() == 0) return;
  list->ensurePolished();
  // Column hint 200, frame 1 and bar 14 give 216; the bar counts even while hidden.
  const int needed =
      list->sizeHintForColumn(0) + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
  if (needed > list->minimumWidth()) list->setMinimumWidth(needed);
}

void FitWidthToCaption(QAbstractButton* button) {
  if (!button) return;
  button->ensurePolished();
  const int needed = button->sizeHint().width();
  if (needed > button->width()) button->resize(needed, button->height());
  if (needed > button->minimumWidth()) button->setMinimumWidth(needed);
}

}  // namespace ztc::ui

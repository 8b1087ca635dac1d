#pragma once
// A row that shows a fixed text as its value and has no editor.

#include "Extensions/OptionTree/OptionItem.h"

class OptionLabelItem : public OptionItem {
 public:
  void DrawValue(QPainter* painter, const QRect& valueRect) override;

  QString valueText;
};

/*
 * Paints a row's fixed text on one line, left-aligned and centred vertically, in the shared normal
 * font, and in grey when the row is read-only or its tree is disabled.
 */
#include "Extensions/OptionTree/OptionLabelItem.h"

#include <QPainter>

#include "Extensions/OptionTree/OptionTree.h"
#include "Extensions/OptionTree/OptionTreeFonts.h"
#include "Extensions/OptionTree/SystemColours.h"

void OptionLabelItem::DrawValue(QPainter* painter, const QRect& rect) {
  // The tree's layout pass calls this with a null painter, when nothing may be drawn.
  if (painter == nullptr || owner == nullptr) return;
  if (OptionTreeFonts::Normal() != nullptr) painter->setFont(*OptionTreeFonts::Normal());
  painter->setPen(readOnly == 0 && owner->isEnabled() ? valueTextColour : SystemColours::GreyText());
  painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, valueText);
}

/*
 * Paints a framed pane whose title and text are read from the tree's selected item at paint time.
 * It keeps no copy, so a new selection shows up at the next repaint. With nothing selected,
 * OTS_INFOHINT decides between a hint and an empty pane.
 */
#include "Extensions/OptionTree/OptionInfoPane.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "Extensions/OptionTree/OptionTree.h"
#include "Extensions/OptionTree/OptionTreeFonts.h"
#include "Extensions/OptionTree/SystemColours.h"

// The tree is also the Qt parent and deletes the pane with itself, so tree_ can be used without a
// null test.
OptionInfoPane::OptionInfoPane(OptionTree* tree) : QLabel(QString(), tree), tree_(tree) {}

QString OptionInfoPane::Title() const {
  // A selected item takes precedence over the hint even when its label is empty.
  if (tree_->selected != nullptr) return tree_->selected->label;
  if ((tree_->options & OTS_INFOHINT) != 0) return QStringLiteral("No Item Selected");
  return QString();
}

QString OptionInfoPane::Text() const {
  if (tree_->selected != nullptr) return tree_->selected->description;
  if ((tree_->options & OTS_INFOHINT) != 0) return QStringLiteral("Select an item to see its description.");
  return QString();
}

void OptionInfoPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect area = rect();
  painter.fillRect(area, SystemColours::ButtonFace());
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.rect = area;
  frame.lineWidth = 1;
  frame.state |= QStyle::State_Sunken;
  style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
  area.adjust(4, 4, -4, -4);

  painter.setPen(tree_->isEnabled() ? SystemColours::ButtonText() : SystemColours::GreyText());
  const QFont* bold = OptionTreeFonts::Bold();
  const QFont* normal = OptionTreeFonts::Normal();
  if (bold != nullptr) painter.setFont(*bold);
  QRect titleRect;
  // drawText reports the area the title took in titleRect, which places the description below it:
  // area top 4 and a title 16 high put the text at 20. An empty title takes no room.
  painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Title(), &titleRect);
  if (normal != nullptr) painter.setFont(*normal);
  QRect textArea = area;
  textArea.setTop(area.top() + (titleRect.isEmpty() ? 0 : titleRect.height()));
  painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Text());
}

/*
 * Lays out, paints and drives the rows of an OptionTree. PaintAll and the recursive DrawRow serve
 * both layout and painting: with a null painter they only compute the rows' rectangles and the
 * visible list, with a painter they also draw. Mouse and key handlers read that geometry, change
 * the selection, expansion or divider, and call the tree's Repaint, which comes back here through
 * Relayout. Row tops and expand boxes are kept in content coordinates, which start at the first
 * row; value rectangles and label extents are in view coordinates, shifted up by the tree's
 * scrollPos.
 */
#include "Extensions/OptionTree/OptionTreeView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWheelEvent>
#include <algorithm>

#include "Extensions/OptionTree/OptionTree.h"
#include "Extensions/OptionTree/OptionTreeFonts.h"
#include "Extensions/OptionTree/SystemColours.h"
#include "Platform/Ui/DialogControls.h"
#include "Platform/Ui/WinUser.h"

namespace {

// A rectangle given by its edges, right and bottom exclusive.
QRect Edges(int left, int top, int right, int bottom) {
  // QRect takes sizes and its own right() is inclusive: edges 4 and 12 give a width of 8 and a
  // right() of 11. This is why callers pass client.right() + 1.
  return QRect(left, top, right - left, bottom - top);
}

bool OnlySpaces(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(' '); });
}

// Calls Select(0) on every item but leaves the tree's selected pointer alone, so callers can still
// compare with the old selection.
void SelectNone(OptionTree* tree) {
  tree->ForEachItem(nullptr, [](OptionItem* item) {
    item->Select(0);
    return 1;
  });
}

}  // namespace

OptionTreeView::OptionTreeView() = default;
OptionTreeView::~OptionTreeView() = default;

void OptionTreeView::Create(const QRect& rect, OptionTree* parent, int controlId) {
  tree = parent;
  // The horizontal-resize cursor serves the divider, the pointing hand the expand boxes.
  splitterCursor = QCursor(Qt::SplitHCursor);
  handCursor = QCursor(Qt::PointingHandCursor);
  setParent(parent);
  SetDlgCtrlID(this, controlId);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves arrive only while a button is held, and the cursor would not change on
  // hover.
  setMouseTracking(true);
  // Qt no longer clears the background, so PaintAll has to fill the whole client area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->hide();
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
    // A value equal to scrollPos is already in effect and needs no scroll.
    if (tree != nullptr && value != tree->scrollPos) OnVScroll(SB_THUMBTRACK, value);
  });
  setGeometry(rect);
  PlaceScrollBar();
}

QRect OptionTreeView::ClientRect() const {
  int w = width();
  // Tests isHidden and not isVisible, because a bar whose parent is not on screen yet is not
  // visible but will still take up its width.
  if (scrollBar_ != nullptr && !scrollBar_->isHidden()) w -= scrollBar_->sizeHint().width();
  return QRect(0, 0, std::max(w, 0), height());
}

void OptionTreeView::PlaceScrollBar() {
  if (scrollBar_ == nullptr) return;
  const int barWidth = scrollBar_->sizeHint().width();
  scrollBar_->setGeometry(width() - barWidth, 0, barWidth, height());
}

bool OptionTreeView::TreeUsable() const {
  return tree != nullptr && tree->isEnabled();
}

// Has to run after rows are added, removed, expanded or collapsed, since ScrollTo limits positions
// by the total kept here. With rows 300 high in a client of 99, the page is 100 and the bar runs
// from 0 to 200.
void OptionTreeView::UpdateScrollRange() {
  if (tree == nullptr) return;
  int total = 0;
  for (OptionItem* item = tree->root.firstChild; item != nullptr; item = item->nextSibling)
    total += item->SubtreeHeight();
  rangeMax_ = total;
  page_ = ClientRect().height() + 1;
  const bool needed = total >= page_;
  if (scrollBar_ != nullptr) {
    // Blocked because setRange can change the value, which would come back through OnVScroll and
    // take the focus.
    const QSignalBlocker block(scrollBar_);
    scrollBar_->setVisible(needed);
    scrollBar_->setRange(0, std::max(0, total - page_));
    scrollBar_->setPageStep(page_);
    scrollBar_->setSingleStep(kLineStep);
  }
  if (total < page_) tree->scrollPos = 0;
  if (scrollBar_ != nullptr) {
    const QSignalBlocker block(scrollBar_);
    scrollBar_->setValue(tree->scrollPos);
  }
  // Applies the divider's limits again for the current width, and through SetDivider also lays the
  // rows out.
  tree->SetDivider(tree->dividerX);
}

void OptionTreeView::RepositionEditors() {
  if (tree == nullptr) return;
  tree->ForEachItem(nullptr, [](OptionItem* item) {
    item->RepositionEditor();
    return 1;
  });
}

OptionItem* OptionTreeView::ItemAt(QPoint point) const {
  if (tree == nullptr) return nullptr;
  // Rows store their tops in content coordinates, so the scroll position is added to the point.
  // Each row includes its top and excludes its bottom, so neighbouring rows share no pixel.
  const int y = point.y() + tree->scrollPos;
  for (OptionItem* item = tree->firstVisible; item != nullptr; item = item->nextVisible)
    if (y >= item->rowTop && y < item->rowTop + item->rowHeight) return item;
  return nullptr;
}

// The divider zone is 5 pixels to either side: with the divider at 300, 295 to 305 hits it and 306
// is the value. Top-level rows have no divider zone but can still return Value, so callers test
// IsTopLevel before editing.
OptionTreeView::Hit OptionTreeView::HitTest(QPoint point) const {
  OptionItem* item = ItemAt(point);
  if (item == nullptr) return Hit::Nothing;
  const int d = tree->dividerX;
  if (!item->IsTopLevel() && point.x() >= d - 5 && point.x() <= d + 5) return Hit::Divider;
  if (point.x() > d + 5) return Hit::Value;
  if (item->expandBoxRect.contains(QPoint(point.x(), point.y() + tree->scrollPos))) return Hit::ExpandBox;
  return Hit::Label;
}

// Clears a selection that a collapse has hidden. It reads the visible list, so Repaint must have
// run since the collapse.
void OptionTreeView::DropHiddenSelection() {
  if (tree == nullptr) return;
  OptionItem* selected = tree->selected;
  if (selected == nullptr || tree->IsVisibleRow(selected)) return;
  selected->Select(0);
  tree->SetSelection(nullptr);
  tree->SendNotify(OTN_SELCHANGED, nullptr);
  tree->Repaint();
}

void OptionTreeView::OnVScroll(UINT code, int position) {
  if (tree == nullptr) return;
  setFocus();
  const int page = ClientRect().height() + 1;
  int target = tree->scrollPos;
  switch (code) {
    case SB_LINEUP:
      target -= kLineStep;
      break;
    case SB_LINEDOWN:
      target += kLineStep;
      break;
    case SB_PAGEUP:
      target -= page;
      break;
    case SB_PAGEDOWN:
      target += page;
      break;
    case SB_THUMBTRACK:
      // Here position is absolute, while the line and page codes ignore it and step from the
      // current scrollPos.
      target = position;
      break;
    default:
      break;
  }
  ScrollTo(target);
}

void OptionTreeView::ScrollTo(int position) {
  if (tree == nullptr) return;
  const int page = ClientRect().height() + 1;
  // With rows 300 high and a page of 100, a request for 250 ends at 200.
  int clamped = std::min(std::max(0, position), rangeMax_ - page);
  // A range shorter than the page has no room to scroll: the position stays at the top.
  clamped = std::max(clamped, 0);
  tree->scrollPos = clamped;
  if (scrollBar_ != nullptr) {
    const QSignalBlocker block(scrollBar_);
    scrollBar_->setValue(clamped);
  }
  tree->Repaint();
}

// Returns the label unchanged when it fits with one pixel to spare, otherwise cuts it and adds
// dots. With 6 pixels per character and 18 for the dots, a 10-character label in a width of 40
// keeps 3 characters: 1 + 18 + 18 = 37 fits, and a fourth would make 43. At least one character
// stays, however narrow the column.
QString OptionTreeView::ShortenLabel(const QString& label, const QFontMetrics& metrics, int width) {
  if (width >= 1 + metrics.horizontalAdvance(label)) return label;
  QString text = label.left(259);  // the 260-character buffer
  const int dots = metrics.horizontalAdvance(QStringLiteral("..."));
  int length = std::max<int>(static_cast<int>(text.size()) - 1, 1);
  while (length > 1 && 1 + dots + metrics.horizontalAdvance(text.left(length)) > width) --length;
  return text.left(length) + QStringLiteral("...");
}

void OptionTreeView::Relayout() {
  PaintAll(nullptr);
}

void OptionTreeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintAll(&painter);
}

void OptionTreeView::PaintAll(QPainter* painter) {
  if (tree == nullptr) return;
  tree->firstVisible = nullptr;
  lastVisible_ = nullptr;
  // Covers hidden rows too, as DrawRow reaches only shown ones: a row under a collapsed parent
  // must not keep an old link or label extent.
  tree->ForEachItem(nullptr, [](OptionItem* item) {
    item->nextVisible = nullptr;
    item->labelExtent = QRect();
    return 1;
  });
  const QRect client = ClientRect();
  const bool enabled = tree->isEnabled();
  if (painter != nullptr) {
    painter->fillRect(client, SystemColours::ButtonFace());
    painter->fillRect(client.adjusted(2, 2, -2, -2),
                      enabled ? SystemColours::Window() : SystemColours::ButtonFace());
    const bool shaded = (tree->options & OTS_SHADEDCOLUMN) != 0 || !enabled;
    painter->fillRect(Edges(0, 0, kColumnWidth, client.height()),
                      shaded ? SystemColours::ButtonFace() : SystemColours::Window());
    // The clip set below has to be undone before the frame and the drag bar are drawn.
    painter->save();
    painter->setClipRect(client);
  }
  int y = 0;
  for (OptionItem* item = tree->root.firstChild; item != nullptr; item = item->nextSibling)
    y += DrawRow(painter, item, 0, y);
  if (painter != nullptr) {
    painter->restore();
    painter->setPen(SystemColours::ButtonShadow());
    painter->drawLine(kColumnWidth, 0, kColumnWidth, client.height() - 1);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = client;
    frame.lineWidth = 1;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, painter, this);
    if (dragging != 0) {
      // Each paint starts from a filled background, so moving the bar needs no second XOR to erase
      // the old one. It covers 4 pixels: a dragX of 100 fills 98 to 101.
      painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      painter->setBrushOrigin(dragX - 2, 0);
      painter->fillRect(Edges(dragX - 2, 0, dragX + 2, client.height()),
                        QBrush(Qt::white, Qt::Dense4Pattern));
      painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
  }
}

// Places one row at content position y, then its children when it is expanded, and returns the
// height they take together, which the caller adds to reach the next row. With a null painter it
// does the same without drawing.
int OptionTreeView::DrawRow(QPainter* painter, OptionItem* item, int x, int y) {
  const QRect client = ClientRect();
  const int h = item->rowHeight;
  const int d = tree->dividerX;
  // The row's top in the view: y 120 with scrollPos 100 is drawn at 20.
  const int v = y - tree->scrollPos;
  const bool topLevel = item->IsTopLevel();
  const bool enabled = tree->isEnabled();

  // 1. The visible list, in drawing order.
  if (tree->firstVisible == nullptr)
    tree->firstVisible = item;
  else
    lastVisible_->nextVisible = item;
  lastVisible_ = item;
  item->nextVisible = nullptr;
  item->rowLeft = x;
  item->rowTop = y;

  // Stops one pixel short of the row's bottom, where the separating line is drawn.
  item->valueRect = Edges(d + 5, v, client.right() + 1, v + h - 1);
  const QRect labelRect = topLevel ? Edges(x + 16, v, client.right() + 1, v + h) : Edges(x + 16, v, d, v + h);

  if (painter != nullptr) {
    if (topLevel) {
      const bool shaded = (tree->options & OTS_SHADEDCATEGORIES) != 0 || !enabled;
      painter->fillRect(QRect(client.left() + 16, v, client.width() + 1, h),
                        shaded ? item->categoryColour : SystemColours::Window());
    } else {
      painter->fillRect(Edges(d, v, client.right() + 1 - 2, v + h - 1), item->backColour);
    }
  }

  // Expand box.
  if (item->firstChild != nullptr) {
    // In content coordinates, unlike valueRect, because HitTest adds the scroll position before
    // testing it.
    item->expandBoxRect = Edges(4, y + 5, 12, y + 13);
    if (painter != nullptr) {
      const QRect box(4, v + 5, 8, 8);  // 9 x 9 pixels with its frame
      painter->setPen(SystemColours::ButtonShadow());
      painter->setBrush(topLevel ? QBrush(Qt::NoBrush) : QBrush(SystemColours::Window()));
      painter->drawRect(box);
      painter->setBrush(Qt::NoBrush);
      painter->setPen(Qt::black);
      // The horizontal stroke alone is a minus; a collapsed row gets the vertical one as well,
      // which makes a plus.
      painter->drawLine(box.left() + 2, box.top() + 4, box.left() + 6, box.top() + 4);
      if (item->isExpanded == 0)
        painter->drawLine(box.left() + 4, box.top() + 2, box.left() + 4, box.top() + 6);
    }
  } else {
    // A row that has lost its last child must not keep an old box that still answers to clicks.
    item->expandBoxRect = QRect();
  }

  if (painter != nullptr && !topLevel) {
    // Matched by the restore after the label, which has to keep the same condition.
    painter->save();
    painter->setClipRect(labelRect, Qt::IntersectClip);
    painter->fillRect(labelRect, item->labelBackColour);
  }
  if (!item->label.isEmpty() && !OnlySpaces(item->label)) {
    const QFont* font = topLevel ? OptionTreeFonts::Bold() : OptionTreeFonts::Normal();
    const QFont used = font != nullptr ? *font : this->font();
    const QFontMetrics metrics(used);
    QRect textRect = labelRect;
    textRect.setLeft(labelRect.left() + 5);
    const QString text = ShortenLabel(item->label, metrics, textRect.width());
    const int advance = metrics.horizontalAdvance(text);
    // Set in the layout pass as well, because AutoSizeDivider reads it. It measures the text as
    // drawn, after any shortening.
    item->labelExtent = QRect(textRect.left(), textRect.top() + (textRect.height() - metrics.height()) / 2,
                              advance, metrics.height());
    if (painter != nullptr) {
      // In ordinary rows the clip set above cuts the highlight down to labelRect.
      if (item->isSelected != 0)
        painter->fillRect(Edges(16, labelRect.top(), labelRect.right() + 1 + 5, labelRect.bottom() + 1),
                          SystemColours::Highlight());
      // The last assignment wins: a disabled tree draws grey even on a selected row, and a
      // selected top-level row keeps its own colour.
      QColor colour = item->labelTextColour;
      if (item->isSelected != 0 && !topLevel) colour = SystemColours::HighlightText();
      if (!enabled) colour = SystemColours::GreyText();
      painter->setFont(used);
      painter->setPen(colour);
      painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
  }
  if (painter != nullptr && !topLevel) painter->restore();

  if (painter != nullptr) {
    painter->setPen(SystemColours::ButtonShadow());
    painter->drawLine(16, v + h - 1, client.right(), v + h - 1);
    if (topLevel) painter->drawLine(16, v - 1, client.right(), v - 1);
    painter->drawLine(16, client.top(), 16, client.bottom());
    if (!topLevel) painter->drawLine(d, v, d, v + h - 1);
  }

  if (!topLevel) {
    if (painter != nullptr) {
      painter->save();
      painter->setClipRect(item->valueRect, Qt::IntersectClip);
    }
    // Also called in the layout pass, so every DrawValue has to accept a null painter.
    item->DrawValue(painter, item->valueRect);
    if (painter != nullptr) painter->restore();
  }

  int used = h;
  if (item->firstChild != nullptr && item->isExpanded != 0) {
    // Children of a top-level row keep its x, and each deeper level moves 16 to the right: 0 for
    // the category, 0 for its child, 16 for the grandchild.
    const int childX = topLevel ? x : x + 16;
    // Children of a collapsed row are not visited, which is what keeps them out of the visible
    // list. The first child of a 20-pixel row at y 40 starts at 60.
    for (OptionItem* child = item->firstChild; child != nullptr; child = child->nextSibling)
      used += DrawRow(painter, child, childX, y + used);
  }
  return used;
}

bool OptionTreeView::event(QEvent* event) {
  // The view takes every key, Tab included, as a control that wants all keys does.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(event);
}

// The item must not be null. Selecting the row that is already selected sends no notification.
void OptionTreeView::SelectOnly(OptionItem* item) {
  OptionItem* old = tree->selected;
  SelectNone(tree);
  tree->SetSelection(item);
  item->Select(1);
  if (item != old) tree->SendNotify(OTN_SELCHANGED, item);
}

void OptionTreeView::Toggle(OptionItem* item) {
  // Any answer but zero vetoes the change.
  if (tree->SendNotify(OTN_ITEMEXPANDING, item) != 0) return;
  item->Expand(item->isExpanded != 0 ? 0 : 1);
  UpdateScrollRange();
  tree->Repaint();
  // Comes last because it needs the visible list that Repaint has just rebuilt.
  DropHiddenSelection();
}

void OptionTreeView::mousePressEvent(QMouseEvent* event) {
  if (!TreeUsable() || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QPoint point = event->position().toPoint();
  const Hit hit = HitTest(point);
  OptionItem* item = ItemAt(point);
  if (hit == Hit::Divider) {
    if (tree->SendNotify(OTN_SPLITTERDRAG, nullptr) == 0) {
      dragging = 1;
      // Keeps moves and the release coming here when the pointer leaves the view during the drag.
      grabMouse();
      dragX = tree->dividerX;
    }
  } else if (hit == Hit::ExpandBox) {
    if (item != nullptr && item->firstChild != nullptr) Toggle(item);
  } else if (item != nullptr) {
    OptionItem* old = tree->selected;
    SelectNone(tree);
    item->Select(1);
    // Sent before SetSelection, as is OTN_BEGINEDIT below: a handler has to take the row from the
    // message, because GetSelected still returns the old one.
    if (item != old) tree->SendNotify(OTN_SELCHANGED, item);
    if (hit == Hit::Value && !item->IsTopLevel() && tree->SendNotify(OTN_BEGINEDIT, item) == 0 &&
        item->readOnly == 0)
      item->BeginEdit();
    tree->SetSelection(item);
  } else {
    // A press below the last row clears the selection and notifies even when nothing was selected.
    SelectNone(tree);
    tree->SetSelection(nullptr);
    tree->SendNotify(OTN_SELCHANGED, nullptr);
  }
  tree->Repaint();
  QWidget::mousePressEvent(event);
}

void OptionTreeView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (TreeUsable()) {
    if (dragging != 0) {
      // Only the bar follows the pointer; dividerX and the rows stay as they are until the button
      // is released.
      dragX = point.x();
      tree->Repaint();
    }
    setCursor(QCursor(CursorAt(point)));
  }
  QWidget::mouseMoveEvent(event);
}

Qt::CursorShape OptionTreeView::CursorAt(QPoint point) const {
  // The pointer can leave the divider zone during a drag, so the hit test is skipped.
  if (dragging != 0) return splitterCursor.shape();
  switch (HitTest(point)) {
    case Hit::Divider:
      return splitterCursor.shape();
    case Hit::ExpandBox:
      return handCursor.shape();
    default:
      return Qt::ArrowCursor;
  }
}

void OptionTreeView::mouseReleaseEvent(QMouseEvent* event) {
  if (TreeUsable() && event->button() == Qt::LeftButton && dragging != 0) {
    dragging = 0;
    releaseMouse();
    int x = event->position().toPoint().x();
    const int right = ClientRect().right() + 1;
    // A drag is limited more tightly than SetDivider does it: in a client 300 wide, 30 becomes 41
    // and 290 becomes 275.
    if (x <= 40)
      x = 41;
    else if (x > right - 25)
      x = right - 25;
    tree->SetDivider(x);
    // Comes after SetDivider, whose layout has already given the shown rows their new value
    // rectangles.
    RepositionEditors();
    tree->Repaint();
  }
  QWidget::mouseReleaseEvent(event);
}

// Fits the divider to the widest label among rows below the top level whose parent is expanded:
// labels ending at 90 and 120 put it at 125. A row hidden by a collapsed ancestor further up has a
// null extent and counts as 0. With no such rows, SetDivider raises the resulting 5 to its own
// minimum.
void OptionTreeView::AutoSizeDivider() {
  int widest = 0;
  bool found = false;
  tree->ForEachItem(nullptr, [&](OptionItem* item) {
    if (!item->IsTopLevel() && item->parent != nullptr && item->parent->isExpanded != 0) {
      const int right = item->labelExtent.isNull() ? 0 : item->labelExtent.left() + item->labelExtent.width();
      if (!found || right > widest) {
        widest = right;
        found = true;
      }
    }
    return 1;
  });
  tree->SetDivider(std::min(widest + 5, ClientRect().right() + 1 - 25));
  RepositionEditors();
  tree->Repaint();
}

// Qt delivers the second press of a double click here and not to mousePressEvent, so the expand
// box has to toggle here too or quick clicks on it would be lost.
void OptionTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!TreeUsable() || event->button() != Qt::LeftButton) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  OptionItem* item = ItemAt(point);
  const Hit hit = HitTest(point);
  if (item != nullptr && item->firstChild != nullptr) {
    if (hit == Hit::Divider) {
      AutoSizeDivider();
    } else if (hit == Hit::ExpandBox) {
      Toggle(item);
    } else if (!(hit == Hit::Value && !item->IsTopLevel())) {
      SelectOnly(item);
      Toggle(item);
    }
  } else if (hit == Hit::Divider) {
    AutoSizeDivider();
  }
  QWidget::mouseDoubleClickEvent(event);
}

void OptionTreeView::wheelEvent(QWheelEvent* event) {
  if (tree != nullptr && rangeMax_ >= ClientRect().height()) {
    setFocus(Qt::MouseFocusReason);
    // Moves one line step per event, whatever the size of the turn.
    OnVScroll(event->angleDelta().y() >= 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  }
  event->accept();
}

void OptionTreeView::keyPressEvent(QKeyEvent* event) {
  if (!TreeUsable()) {
    QWidget::keyPressEvent(event);
    return;
  }
  auto editable = [](OptionItem* item) {
    return item != nullptr && !item->IsTopLevel() && item->readOnly == 0;
  };
  // Returns true only when the row really changed. A row without children, one already in the
  // wanted state or a vetoed change gives false, and Left or Right then moves the selection
  // instead: Left on an expanded row first collapses it, and the next Left goes up.
  auto collapseOrExpand = [this](bool expand) {
    OptionItem* item = tree->selected;
    if (item == nullptr || item->firstChild == nullptr || (item->isExpanded != 0) == expand) return false;
    if (tree->SendNotify(OTN_ITEMEXPANDING, item) != 0) return false;
    item->Expand(expand ? 1 : 0);
    UpdateScrollRange();
    tree->Repaint();
    DropHiddenSelection();
    return true;
  };
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      OptionItem* item = tree->selected;
      // Tab does not move away from a top-level row or from an empty selection.
      if (item != nullptr && !item->IsTopLevel()) {
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier) != 0;
        if (back)
          tree->SelectPrevious();
        else
          tree->SelectNext();
      }
      // Reads the selection after the move. On the last row SelectNext changes nothing, so Tab
      // opens that same row's editor.
      if (editable(tree->selected)) tree->selected->BeginEdit();
      tree->Repaint();
      break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (editable(tree->selected)) tree->selected->BeginEdit();
      break;
    case Qt::Key_Home:
      if (tree->SelectFirstVisible() != nullptr) tree->Repaint();
      break;
    case Qt::Key_End:
      if (tree->SelectLastVisible() != nullptr) tree->Repaint();
      break;
    case Qt::Key_Left:
      if (!collapseOrExpand(false) && tree->SelectPrevious() != nullptr) tree->Repaint();
      break;
    case Qt::Key_Up:
      if (tree->SelectPrevious() != nullptr) tree->Repaint();
      break;
    case Qt::Key_Right:
      if (!collapseOrExpand(true) && tree->SelectNext() != nullptr) tree->Repaint();
      break;
    case Qt::Key_Down:
      if (tree->SelectNext() != nullptr) tree->Repaint();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // The view keeps the keys it handles from the dialog around it.
  event->accept();
}

void OptionTreeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceScrollBar();
  // Lays the rows out for the new width before the editors are moved to them.
  UpdateScrollRange();
  RepositionEditors();
  if (tree != nullptr) tree->Repaint();
}

void OptionTreeView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (tree != nullptr) tree->Repaint();
}

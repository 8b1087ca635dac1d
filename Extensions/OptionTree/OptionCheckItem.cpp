/*
 * Draws a check-box row from the state held in its CheckBoxWindow, which stays the one place for
 * the checked flag whether or not the row is being edited. The two texts are also kept in the
 * item, so SetTexts works before Create as well as after it. Selecting and deselecting both go
 * through Commit, which acts once until BeginEdit arms it again.
 */
#include "Extensions/OptionTree/OptionCheckItem.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "Extensions/OptionTree/OptionTree.h"

void OptionCheckItem::SetTexts(const QString& checkedText, const QString& uncheckedText) {
  checkedText_ = checkedText;
  uncheckedText_ = uncheckedText;
  if (CheckBoxWindow* window = Window()) {
    window->checkedText = checkedText;
    window->uncheckedText = uncheckedText;
  }
}

BOOL OptionCheckItem::Create(BOOL checked, DWORD styleFlags) {
  if (!CanCreateEditor()) return 0;
  auto* window = new CheckBoxWindow;
  window->checkedText = checkedText_;
  window->uncheckedText = uncheckedText_;
  window->styleFlags = styleFlags;
  window->checked = checked;
  window->tree = owner;
  AdoptEditor(window);
  return 1;
}

CheckBoxWindow* OptionCheckItem::Window() const {
  // The unchecked cast holds because Create adopts nothing but a CheckBoxWindow.
  return static_cast<CheckBoxWindow*>(Editor());
}

BOOL OptionCheckItem::IsChecked() const {
  // A row without a window counts as unchecked.
  return Window() != nullptr ? Window()->checked : 0;
}

void OptionCheckItem::DrawValue(QPainter* painter, const QRect& rect) {
  if (!BeginDrawValue(painter, rect)) return;
  CheckBoxWindow* window = Window();
  int textLeft = rect.left();
  if ((window->styleFlags & CheckBoxWindow::kDrawBox) != 0) {
    QStyleOptionButton box;
    box.initFrom(window);
    box.rect = QRect(rect.left(), rect.top() + 3, 14, 14);
    // State_Enabled is added so that the box is drawn as enabled whatever state initFrom took from
    // the window.
    box.state |= (window->checked != 0 ? QStyle::State_On : QStyle::State_Off) | QStyle::State_Enabled;
    box.features |= QStyleOptionButton::Flat;
    window->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, window);
    // Leaves 5 pixels after the 14-pixel box: with rect.left() at 100 the text starts at 119.
    // Without kDrawBox it starts at 100.
    textLeft = rect.left() + 14 + 5;
  }
  if ((window->styleFlags & CheckBoxWindow::kShowStateText) != 0) {
    // QRect::right() is the last pixel inside, hence the + 1: left 100 and width 80 give right()
    // 179, so text from 119 is 61 wide.
    painter->drawText(QRect(textLeft, rect.top(), rect.right() + 1 - textLeft, rect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      window->checked != 0 ? window->checkedText : window->uncheckedText);
  }
}

void OptionCheckItem::OnDeselect() {
  Commit();
}

void OptionCheckItem::OnSelect() {
  Commit();
}

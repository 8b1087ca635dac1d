/*
 * Holds the row behaviour shared by all item kinds: selection, expansion, the edit cycle and
 * height. BeginEdit opens an edit and Commit closes it, with committed making sure that the tree
 * is told once. The tree structure is walked through firstChild and nextSibling.
 */
#include "Extensions/OptionTree/OptionItem.h"

#include "Extensions/OptionTree/OptionTree.h"
#include "Extensions/OptionTree/SystemColours.h"

OptionItem::OptionItem()
    : backColour(SystemColours::Window()),
      valueTextColour(SystemColours::ButtonText()),
      categoryColour(SystemColours::ButtonFace()),
      labelTextColour(SystemColours::ButtonText()),
      labelBackColour(SystemColours::Window()) {}

OptionItem::~OptionItem() = default;

// These empty defaults let a row without a value take part in the same calls as one with an
// editor.
void OptionItem::DrawValue(QPainter*, const QRect&) {}
void OptionItem::ShowEditor() {}
void OptionItem::RepositionEditor() {}
void OptionItem::MoveEditor() {}
void OptionItem::HideEditor() {}
void OptionItem::DestroyEditor() {}
void OptionItem::OnDeselect() {}
void OptionItem::OnSelect() {}
void OptionItem::OnAncestorExpand(BOOL) {}

void OptionItem::Select(BOOL flag) {
  isSelected = flag;
  if (flag != 0)
    OnSelect();
  else
    OnDeselect();
}

void OptionItem::ForSelfAndDescendants(void (*action)(OptionItem*, BOOL), BOOL value) {
  action(this, value);
  for (OptionItem* child = firstChild; child != nullptr; child = child->nextSibling)
    child->ForSelfAndDescendants(action, value);
}

void OptionItem::Expand(BOOL flag) {
  if (owner == nullptr) return;
  isExpanded = flag;
  // Every descendant gets this row's flag, including those below a child that is itself collapsed.
  ForSelfAndDescendants([](OptionItem* item, BOOL value) { item->OnAncestorExpand(value); }, flag);
}

void OptionItem::BeginEdit() {
  isEditing = 1;
  committed = 0;
  ShowEditor();
}

void OptionItem::Commit() {
  isEditing = 0;
  if (committed == 1) return;
  // Set before the editor is hidden and the tree notified, so a nested Commit from either returns
  // early. Without an owner the edit still counts as committed.
  committed = 1;
  if (owner == nullptr) return;
  HideEditor();
  owner->OnItemChanged(this);
  owner->SendNotify(OTN_ITEMCHANGED, this);
  ForSelfAndDescendants([](OptionItem* item, BOOL) { item->MoveEditor(); }, 0);
  owner->UpdateScrollRange();
  owner->Repaint();
}

bool OptionItem::IsTopLevel() const {
  return owner != nullptr && parent == owner->Root();
}

int OptionItem::SubtreeHeight() const {
  int height = rowHeight;
  // Children count only while the row is expanded: a 21-pixel row with children of 21 and 75 gives
  // 117 expanded and 21 collapsed.
  if (isExpanded != 0)
    for (const OptionItem* child = firstChild; child != nullptr; child = child->nextSibling)
      height += child->SubtreeHeight();
  return height;
}

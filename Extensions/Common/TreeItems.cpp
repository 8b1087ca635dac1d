/*
 * Helpers that the page trees are built from: they insert items, find them again by id and
 * translate list selections. Lookups report a missing item as null, no selection or false, so
 * callers can read back a tree that lacks some items.
 */
#include "Extensions/Common/TreeItems.h"

#include "Extensions/Common/PageIds.h"
#include "Extensions/OptionTree/ResourceStrings.h"

namespace board_pages {

OptionItem* AddGroup(OptionTree& tree, UINT titleId) {
  OptionItem* group = tree.InsertItem(new OptionItem);
  group->id = static_cast<int>(titleId);
  group->label = LoadResourceString(titleId);
  return group;
}

// Entry values are string ids, and SelectValue comes last because the entry has to be in the list
// to be selected. If Create fails, the item stays in the tree without entries.
OptionComboItem* AddList(OptionTree& tree, OptionItem* parent, int id, UINT labelId,
                         std::initializer_list<UINT> entries, int select, const QString& description) {
  auto* list = new OptionComboItem;
  tree.InsertItem(list, parent);
  list->id = id;
  list->label = LoadResourceString(labelId);
  list->description = description;
  if (list->Create() != 0) {
    for (UINT entry : entries) list->AddEntry(entry);
    list->SelectValue(select);
  }
  return list;
}

OptionEditItem* AddEdit(OptionTree& tree, OptionItem* parent, int id, const QString& label, DWORD editStyle) {
  auto* edit = new OptionEditItem;
  tree.InsertItem(edit, parent);
  edit->id = id;
  edit->label = label;
  edit->Create(editStyle);
  return edit;
}

OptionComboItem* FindList(OptionTree& tree, int id) {
  return dynamic_cast<OptionComboItem*>(tree.FindItem(id));
}

// Null also when the id belongs to an item of another kind.
OptionEditItem* FindEdit(OptionTree& tree, int id) {
  return dynamic_cast<OptionEditItem*>(tree.FindItem(id));
}

int SelectedValue(OptionTree& tree, int id) {
  OptionComboItem* list = FindList(tree, id);
  return list != nullptr ? list->SelectedValue() : OptionComboItem::kNoSelection;
}

bool ReadHex(OptionTree& tree, int id, DWORD& value) {
  OptionEditItem* edit = FindEdit(tree, id);
  return edit != nullptr && edit->GetHex(value) != 0;
}

void ExpandGroups(OptionTree& tree) {
  tree.ForEachItem(nullptr, [](OptionItem* item) {
    // The remainder drops the chip offset: 0x10049 gives 73, so the memory frames of both chips
    // stay closed.
    const int relative = item->id % kChipOffset;
    if (item->firstChild != nullptr && relative != static_cast<int>(IDS_MEMORY_FRAME)) item->Expand(1);
    return 1;
  });
  tree.UpdateScrollRange();
  tree.Repaint();
}

int StreamFormatEntry(BYTE formatByte) {
  // Only the low three bits count: 0x91 gives J2C, while 3, with both bits set, gives no
  // selection.
  switch (formatByte & 0x07) {
    case 1:
      return static_cast<int>(IDS_J2C);
    case 2:
      return static_cast<int>(IDS_JP2);
    default:
      return OptionComboItem::kNoSelection;
  }
}

// Bits 3 to 7 are kept: 0x91 with JP2 becomes 0x92. Any other entry leaves the byte unchanged.
void WriteStreamFormat(int entry, BYTE& formatByte) {
  if (entry == static_cast<int>(IDS_J2C))
    formatByte = static_cast<BYTE>((formatByte | 0x01) & ~0x06);
  else if (entry == static_cast<int>(IDS_JP2))
    formatByte = static_cast<BYTE>((formatByte | 0x02) & ~0x05);
}

}  // namespace board_pages

#pragma once
// Building and reading the items of the board settings trees: items are inserted with their id, label and
// description, then their editor is made and their value set (only when the editor could be made).

#include <initializer_list>

#include "Extensions/OptionTree/OptionComboItem.h"
#include "Extensions/OptionTree/OptionEditItem.h"
#include "Extensions/OptionTree/OptionTree.h"

namespace board_pages {

// A category row titled by the string; its id is the string id.
OptionItem* AddGroup(OptionTree& tree, UINT titleId);
// A drop-down list with entries by string id, selecting the entry valued `select` (none when it matches
// none).
OptionComboItem* AddList(OptionTree& tree, OptionItem* parent, int id, UINT labelId,
                         std::initializer_list<UINT> entries, int select,
                         const QString& description = QString());
// An edit item labelled by text.
OptionEditItem* AddEdit(OptionTree& tree, OptionItem* parent, int id, const QString& label, DWORD editStyle);

// The item of that id as a kind, or null when there is none or it is of another kind.
OptionComboItem* FindList(OptionTree& tree, int id);
OptionEditItem* FindEdit(OptionTree& tree, int id);

// The selected entry's value of a list, -1 when the list is absent or has no selection.
int SelectedValue(OptionTree& tree, int id);
// A hexadecimal edit's value; false when the item is absent or its text does not read.
bool ReadHex(OptionTree& tree, int id, DWORD& value);

// Expands every item that has children, except the memory words of the chip register groups.
void ExpandGroups(OptionTree& tree);

// "J2C" (21) for format bits 1, "JP2" (22) for 2, no entry otherwise.
int StreamFormatEntry(BYTE formatByte);
// Sets the format bits of the byte for the selected entry; no selection leaves it.
void WriteStreamFormat(int entry, BYTE& formatByte);

}  // namespace board_pages

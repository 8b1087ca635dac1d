#pragma once
// The "SoC Explorer" group of a chip: its ten registers and a window of 64 words of its memory (full form),
// or only its PLL registers (PLL form, for idle chips on the capture page).

#include "Extensions/OptionTree/OptionTree.h"
#include "Include/BoardRecords.h"

namespace board_pages {

void BuildChipRegisterGroup(OptionTree& tree, const tChipRegisters& chip, int offset, UINT titleId);
void BuildChipPllGroup(OptionTree& tree, const tChipRegisters& chip, int offset, UINT titleId);

// Reads the memory window (and, when readPll, the two PLL registers) of the chip back into its record.
void ReadBackChipRegisters(OptionTree& tree, tChipRegisters& chip, int offset, bool readPll);

// After an edit of a "Memory frame" item: the same address shows the words read and lets them be written;
// another address shows "???" and leaves memory alone at the next write.
void RefreshMemoryWindow(OptionTree& tree, tChipRegisterBlock& block, const OptionItem* changed);

}  // namespace board_pages

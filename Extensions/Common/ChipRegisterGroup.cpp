/*
 * Shows a chip's register record as tree items and reads the editable ones back. An item's id is
 * the chip's offset plus a fixed number, so the same code serves both chips and reading back needs
 * no item pointers. RefreshMemoryWindow compares the typed address with the one in the record, so
 * it has to run before ReadBackChipRegisters stores the new address in that record.
 */
#include "Extensions/Common/ChipRegisterGroup.h"

#include "Extensions/Common/PageIds.h"
#include "Extensions/Common/TreeItems.h"
#include "Extensions/OptionTree/ResourceStrings.h"

namespace board_pages {
namespace {

QString Hex32(DWORD value) {
  return QString::asprintf("0x%08X", value);
}

}  // namespace

// The ten registers are read-only, while the memory address and the words below it can be edited.
// With the window at 0xFFFF0400, word 3 is labelled 0xFFFF040C and the last one, word 63,
// 0xFFFF04FC.
void BuildChipRegisterGroup(OptionTree& tree, const tChipRegisters& chip, int offset, UINT titleId) {
  OptionItem* group = AddGroup(tree, titleId);
  const WORD registers[10] = {chip.revision,
                              chip.pllHigh,
                              chip.pllLow,
                              chip.bootMode,
                              chip.busMode,
                              chip.miscMode,
                              chip.interruptEnable,
                              chip.interruptFlags,
                              chip.softwareInterruptCode,
                              chip.gpio};
  for (int i = 0; i < 10; ++i) {
    const UINT label = IDS_CHIP_REVISION + static_cast<UINT>(i);
    OptionEditItem* edit =
        AddEdit(tree, group, offset + static_cast<int>(label), LoadResourceString(label), 0);
    edit->readOnly = 1;
    edit->SetHex16(registers[i]);
  }
  OptionEditItem* frame = AddEdit(tree, group, offset + static_cast<int>(IDS_MEMORY_FRAME),
                                  LoadResourceString(IDS_MEMORY_FRAME), 0);
  frame->SetHex16(chip.memoryAddress);
  for (int i = 0; i < 64; ++i) {
    OptionEditItem* word = AddEdit(tree, frame, offset + kMemoryWordItem + i,
                                   Hex32(chip.memoryAddress + 4u * static_cast<DWORD>(i)), 0);
    word->SetHex32(chip.memory[i]);
  }
}

// These two items stay editable and use the same ids as in the full form, so ReadBackChipRegisters
// finds them when readPll is set.
void BuildChipPllGroup(OptionTree& tree, const tChipRegisters& chip, int offset, UINT titleId) {
  OptionItem* group = AddGroup(tree, titleId);
  AddEdit(tree, group, offset + static_cast<int>(IDS_PLL_HIGH), LoadResourceString(IDS_PLL_HIGH), 0)
      ->SetHex16(chip.pllHigh);
  AddEdit(tree, group, offset + static_cast<int>(IDS_PLL_LOW), LoadResourceString(IDS_PLL_LOW), 0)
      ->SetHex16(chip.pllLow);
}

// A field changes only when its item exists and its text reads as hex; otherwise the record keeps
// its old value. A PLL-form tree therefore leaves the memory part alone.
void ReadBackChipRegisters(OptionTree& tree, tChipRegisters& chip, int offset, bool readPll) {
  DWORD value = 0;
  if (ReadHex(tree, offset + static_cast<int>(IDS_MEMORY_FRAME), value)) chip.memoryAddress = value;
  for (int i = 0; i < 64; ++i)
    if (ReadHex(tree, offset + kMemoryWordItem + i, value)) chip.memory[i] = value;
  if (!readPll) return;
  if (ReadHex(tree, offset + static_cast<int>(IDS_PLL_HIGH), value)) chip.pllHigh = static_cast<WORD>(value);
  if (ReadHex(tree, offset + static_cast<int>(IDS_PLL_LOW), value)) chip.pllLow = static_cast<WORD>(value);
}

void RefreshMemoryWindow(OptionTree& tree, tChipRegisterBlock& block, const OptionItem* changed) {
  if (changed == nullptr) return;
  for (int c = 0; c < 2; ++c) {
    // Matches id 73 for chip 0 and 0x10049 for chip 1; edits of other items fall through without
    // effect.
    if (changed->id != c * kChipOffset + static_cast<int>(IDS_MEMORY_FRAME)) continue;
    auto* frame = dynamic_cast<const OptionEditItem*>(changed);
    DWORD address = 0;
    // An address that does not read is treated as the fresh window address.
    if (frame == nullptr || frame->GetHex(address) == 0) address = kFreshMemoryAddress;
    tChipRegisters& chip = block.chip[c];
    const bool same = address == chip.memoryAddress;
    chip.skipMemory = same ? 0 : 1;
    for (int i = 0; i < 64; ++i) {
      OptionEditItem* word = FindEdit(tree, c * kChipOffset + kMemoryWordItem + i);
      if (word == nullptr) continue;
      word->label = Hex32(address + 4u * static_cast<DWORD>(i));
      word->description.clear();
      if (same) {
        // The words are filled from the record again, so values typed but not yet read back are
        // replaced.
        word->SetHex32(chip.memory[i]);
        word->readOnly = 0;
      } else {
        word->SetText(QStringLiteral("???"));
        word->readOnly = 1;
      }
    }
    tree.Repaint();
  }
}

}  // namespace board_pages

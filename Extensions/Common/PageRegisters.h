#pragma once
// The register block a page starts with: 0xFF bytes, memory left alone and the memory window at 0xFFFF0400
// on both chips.

#include <cstring>

#include "Extensions/Common/PageIds.h"
#include "Include/BoardRecords.h"

namespace board_pages {

inline tChipRegisterBlock FreshRegisterBlock() {
  tChipRegisterBlock block;
  std::memset(&block, 0xFF, sizeof block);
  for (tChipRegisters& chip : block.chip) {
    chip.skipMemory = 1;
    chip.memoryAddress = kFreshMemoryAddress;
  }
  return block;
}

}  // namespace board_pages

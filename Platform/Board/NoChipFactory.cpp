#include "Platform/Board/Machine.h"

namespace board {

// Built without the chip model: fitted chips stay silent, their host interface reads 0.
ChipFactory DefaultChipFactory() {
  return [](int, const ChipConfig&) { return std::unique_ptr<IChipLink>(); };
}

CodecChip* AsCodecChip(IChipLink*) {
  return nullptr;
}

}  // namespace board

#include "Driver/Logic/ChipAddressSpace.h"

#include <array>

namespace tressil {
namespace {

struct tRange {
  ULONG first;
  ULONG last;
};

// The first two ranges are readable only.
constexpr std::array<tRange, 8> kReadable = {{{0x00000000, 0x00007FFF},
                                              {0x00010000, 0x0002FFFF},
                                              {0x00050000, 0x00057FFF},
                                              {0x00100000, 0x001BFFFF},
                                              {0x00200000, 0x002BFFFF},
                                              {0xFFFC0000, 0xFFFC001F},
                                              {0xFFFD0000, 0xFFFD003F},
                                              {0xFFFE0000, 0xFFFFFFFF}}};
constexpr size_t kFirstWritable = 2;

}  // namespace

bool ChipAddressSpace::IsReadable(ULONG address) {
  for (const tRange& range : kReadable) {
    if (address >= range.first && address <= range.last) return true;
  }
  return false;
}

bool ChipAddressSpace::IsWritable(ULONG address) {
  for (size_t i = kFirstWritable; i < kReadable.size(); ++i) {
    if (address >= kReadable[i].first && address <= kReadable[i].last) return true;
  }
  return false;
}

bool ChipAddressSpace::IsWritableRange(ULONG address, ULONGLONG words) {
  if (words == 0) return true;
  const ULONGLONG lastByte = static_cast<ULONGLONG>(address) + 4 * words - 1;
  for (size_t i = kFirstWritable; i < kReadable.size(); ++i) {
    if (address >= kReadable[i].first && lastByte <= kReadable[i].last) return true;
  }
  return false;
}

}  // namespace tressil

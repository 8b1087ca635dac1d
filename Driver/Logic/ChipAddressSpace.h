#pragma once
// The ranges of a codec chip's internal address space that the driver may read and write.

#include "Platform/Base/WinTypes.h"

namespace tressil {

class ChipAddressSpace {
 public:
  static bool IsReadable(ULONG address);
  static bool IsWritable(ULONG address);
  // Whether every word of [address, address + 4 * words) lies in one writable range.
  static bool IsWritableRange(ULONG address, ULONGLONG words);
};

}  // namespace tressil

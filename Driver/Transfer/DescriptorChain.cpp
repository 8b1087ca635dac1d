/*
 * Turns a slice of a frame buffer's mappings into linked descriptors in a channel's buffer, and
 * computes the value for a channel's routing register. Build walks the mappings and hands each
 * contributing piece to a ChainWriter, which lays the descriptors out back to back.
 */
#include "Driver/Transfer/DescriptorChain.h"

namespace tressil {
namespace {

constexpr ULONG kRoutingEnable = 4;
constexpr ULONG kRoutingReleased = 0xFFFFFFFB;
constexpr ULONGLONG kBusLimit = 0x100000000ULL;  // the bridge takes 32-bit bus addresses only

void StoreLe32(PUCHAR at, ULONG value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<UCHAR>(value >> (8 * i));
}

class ChainWriter {
 public:
  ChainWriter(PUCHAR buffer, ULONG bus, ULONG direction)
      : buffer_(buffer), bus_(bus), direction_(direction) {}

  // Each descriptor carries the address of the slot after it, so the terminator must be appended
  // last. The flags are ORed into the low four bits of that address, which needs a 16-byte aligned
  // buffer.
  bool Append(ULONG address, ULONG count, bool terminator) {
    const ULONG at = next_ * DescriptorChain::kDescriptorBytes;
    if (at + DescriptorChain::kDescriptorBytes >= DescriptorChain::kBufferBytes) return false;
    const ULONG following = bus_ + at + DescriptorChain::kDescriptorBytes;
    PUCHAR slot = buffer_ + at;
    StoreLe32(slot, terminator ? following : address);
    StoreLe32(slot + 4, 0);
    StoreLe32(slot + 8, count);
    StoreLe32(slot + 12, terminator ? DescriptorChain::kEndOfChain | DescriptorChain::kInPci | direction_
                                    : following | DescriptorChain::kInPci | direction_);
    ++next_;
    return true;
  }
  ULONG Count() const { return next_; }

 private:
  PUCHAR buffer_;
  ULONG bus_;
  ULONG direction_;
  ULONG next_ = 0;
};

}  // namespace

bool DescriptorChain::Build(PUCHAR buffer, ULONG busAddress, const KSMAPPING* mappings, ULONG count,
                            ULONGLONG offset, ULONGLONG length, bool boardToHost, ULONG& descriptors) {
  ChainWriter chain(buffer, busAddress, boardToHost ? kBoardToHost : 0);
  descriptors = 0;
  ULONGLONG skip = offset;
  ULONGLONG wanted = length;
  // With mappings of 4096, 4096 and 8192 bytes, offset 5000 and length 6000, the first is skipped,
  // the second gives 3192 bytes from its byte 904 and the third gives 2808.
  for (ULONG i = 0; i < count && wanted > 0; ++i) {
    const KSMAPPING& mapping = mappings[i];
    if (skip >= mapping.ByteCount) {
      skip -= mapping.ByteCount;
      continue;
    }
    const ULONGLONG start = static_cast<ULONGLONG>(mapping.PhysicalAddress.QuadPart) + skip;
    const ULONGLONG piece = mapping.ByteCount - skip;
    skip = 0;
    const ULONGLONG bytes = piece < wanted ? piece : wanted;
    if (start + bytes > kBusLimit) return false;
    if (!chain.Append(static_cast<ULONG>(start), static_cast<ULONG>(bytes), false)) return false;
    wanted -= bytes;
  }
  // A length of 0 at offset 0 passes and yields the terminator alone.
  if (wanted > 0 || skip > 0) return false;
  if (!chain.Append(0, 0, true)) return false;
  descriptors = chain.Count();
  return true;
}

// Chip 1 with slot 3 gives 4 | 2 | 1 = 7: only the slot's low bit counts.
ULONG DescriptorChain::RoutingValue(LONG chip, LONG slot) {
  return chip < 0 ? kRoutingReleased
                  : kRoutingEnable | static_cast<ULONG>(chip) << 1 | static_cast<ULONG>(slot & 1);
}

}  // namespace tressil

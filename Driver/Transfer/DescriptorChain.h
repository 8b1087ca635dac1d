#pragma once
// The bridge's scatter/gather descriptor chain for one transfer, built in a channel's descriptor buffer from
// a frame buffer's mappings: one 16-byte descriptor per contributing piece (host bus address, local address
// 0, byte count, the next slot's bus address with the PCI-space bit and, board to host, the direction bit),
// then the terminator (end of chain). A descriptor goes in only while its slot plus 16 bytes lies before the
// end of the buffer, so a chain holds at most 2718 data descriptors.

#include "Driver/Base/StreamingApi.h"

namespace tressil {

class DescriptorChain {
 public:
  static constexpr ULONG kBufferBytes = 43520;
  static constexpr ULONG kDescriptorBytes = 16;
  static constexpr ULONG kInPci = 0x1;
  static constexpr ULONG kEndOfChain = 0x2;
  static constexpr ULONG kBoardToHost = 0x8;

  // buffer: kBufferBytes at bus address busAddress. The bytes from offset on, length of them, of the
  // mappings in order. False (nothing to start) when the mappings hold fewer than offset + length bytes, a
  // piece lies above 4 GB or the buffer is full; descriptors: how many went in, the terminator included.
  static bool Build(PUCHAR buffer, ULONG busAddress, const KSMAPPING* mappings, ULONG count, ULONGLONG offset,
                    ULONGLONG length, bool boardToHost, ULONG& descriptors);

  // The routing register value of a channel for chip (0, 1) and port slot (0, 1), or released (chip < 0).
  static ULONG RoutingValue(LONG chip, LONG slot);
};

}  // namespace tressil

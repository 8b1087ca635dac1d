// Feeds arbitrary datagrams to the reassembler. Input: byte 0 picks the announced video mode, bytes 1-2 the
// packet size; then datagrams, each led by a 2-byte length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "Filters/Common/NetFrameReassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const BYTE videoMode = data[0] % 10;
  const int packetSize = (data[1] << 8 | data[2]) % 2048;  // small sizes reach the buffer ends quickly
  NetFrameReassembler reassembler(packetSize, videoMode);
  std::size_t at = 3;
  while (at + 2 <= size) {
    std::size_t length = static_cast<std::size_t>(data[at] << 8 | data[at + 1]);
    at += 2;
    if (length > size - at) length = size - at;
    reassembler.Accept(std::span<const BYTE>(data + at, length));
    at += length;
    reassembler.WithReadyFrame([](std::span<BYTE> frame) {
      if (frame.size() > kNetFrameBufferSize) std::abort();
      if (!frame.empty()) frame[0] ^= 0;
    });
  }
  return 0;
}

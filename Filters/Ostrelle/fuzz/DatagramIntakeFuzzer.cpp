// Feeds arbitrary datagrams into the network source's datagram path: the intake checks, reassembly and the
// hand-over of the ready frame, for a one- and a two-segment stream and a changing packet size.
// Input: byte 0 picks the packet size, byte 1 the video mode, byte 2 the source address's last byte, then
// datagrams, each a 2-byte big-endian length and its bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Filters/Ostrelle/NetDatagramIntake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static const int kPacketSizes[] = {13, 100, 1000, 4000, 16334, 65507, 0, -5};
  const int packetSize = kPacketSizes[data[0] % (sizeof kPacketSizes / sizeof kPacketSizes[0])];
  const BYTE videoMode = data[1] % 11;
  const std::uint32_t sender = 0x0100007F;  // 127.0.0.1 in network order
  NetDatagramIntake intake(packetSize, videoMode, sender);
  const std::uint32_t from = (data[2] & 1) ? sender : 0x0200007F;
  std::size_t at = 3;
  volatile std::size_t checksum = 0;
  while (at + 2 <= size) {
    const std::size_t length = (static_cast<std::size_t>(data[at]) << 8) | data[at + 1];
    at += 2;
    const std::size_t take = length < size - at ? length : size - at;
    intake.Accept(std::span<const BYTE>(data + at, take), (take & 3) == 3 ? 0x0300007F : from);
    at += take;
    intake.Frames().WithReadyFrame([&](std::span<BYTE> frame) {
      for (BYTE b : frame) checksum = checksum + b;
    });
  }
  return 0;
}

/*
 * Assembles and splits 16- and 32-bit words byte by byte, most significant byte first, so the
 * result depends neither on the host's byte order nor on alignment. No length is passed, so the
 * caller must supply two or four accessible bytes.
 */
#pragma once
// Explicit big-endian reads and writes of the chip-facing words in samples, stream files and datagrams.

#include <cstdint>

namespace ztc {

inline std::uint16_t ReadBe16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline std::uint32_t ReadBe32(const std::uint8_t* bytes) {
  // Each byte is widened before its shift, because a promoted int holding 0x80 or more would reach
  // its sign bit when shifted by 24.
  return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

inline void WriteBe16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value >> 8);
  bytes[1] = static_cast<std::uint8_t>(value);
}

inline void WriteBe32(std::uint8_t* bytes, std::uint32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value >> 24);
  bytes[1] = static_cast<std::uint8_t>(value >> 16);
  bytes[2] = static_cast<std::uint8_t>(value >> 8);
  bytes[3] = static_cast<std::uint8_t>(value);
}

}  // namespace ztc

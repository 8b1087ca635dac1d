#pragma once
// The 16-byte NRW Header as the chip writes it into a port: four 32-bit words.

#include <cstdint>
#include <vector>

namespace board {

constexpr std::uint32_t kHeaderFieldF0 = 0xFFFFFFF0;
constexpr std::uint32_t kHeaderFieldF1 = 0xFFFFFFF1;

struct NrwWords {
  int field = 0;  // 0: F0, 1: F1
  std::uint32_t frameNumber = 0;
  std::uint8_t payloadForm = 1;  // 1: the payload starts with FF
  std::uint8_t videoMode = 0;
  std::uint8_t chipByte10 = 0;
  std::uint8_t chipByte11 = 0;
  std::uint32_t payloadWords = 0;

  void AppendTo(std::vector<std::uint32_t>& words) const {
    words.push_back(field ? kHeaderFieldF1 : kHeaderFieldF0);
    words.push_back(frameNumber);
    words.push_back(static_cast<std::uint32_t>(payloadForm) << 24 |
                    static_cast<std::uint32_t>(videoMode) << 16 |
                    static_cast<std::uint32_t>(chipByte10) << 8 | chipByte11);
    words.push_back(payloadWords);
  }
};

// Payload bytes as big-endian words, the last one padded with zero bytes.
inline void AppendPayloadWords(const std::vector<std::uint8_t>& bytes, std::vector<std::uint32_t>& words) {
  const std::size_t whole = bytes.size() / 4;
  const std::size_t first = words.size();
  words.resize(first + (bytes.size() + 3) / 4);
  const std::uint8_t* b = bytes.data();
  for (std::size_t i = 0; i < whole; ++i, b += 4)
    words[first + i] = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                       static_cast<std::uint32_t>(b[2]) << 8 | b[3];
  if (bytes.size() % 4) {
    std::uint32_t w = 0;
    for (std::size_t k = 0; k < bytes.size() % 4; ++k) w |= static_cast<std::uint32_t>(b[k]) << (24 - 8 * k);
    words.back() = w;
  }
}

}  // namespace board

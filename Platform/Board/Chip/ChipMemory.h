#pragma once
// The chip's internal address space as the indirect address/data pair reaches it: RAM and ROM ranges of
// 32-bit words. Addresses outside every range read 0xFFFFFFFF and ignore writes. Not thread-safe: the chip
// guards it with its own lock.

#include <cstdint>
#include <vector>

namespace board {

class ChipMemory {
 public:
  ChipMemory();

  static bool IsReadable(std::uint32_t address);
  static bool IsWritable(std::uint32_t address);

  std::uint32_t Read(std::uint32_t address) const;
  void Write(std::uint32_t address, std::uint32_t value);  // ignored outside the writable ranges

  // Whole records in the chip's stream byte order: bytes [4k..4k+3] are word k, most significant first.
  std::vector<std::uint8_t> ReadBytes(std::uint32_t address, std::size_t count) const;
  void WriteBytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes);

  void Clear();  // every word 0
  void ClearRange(std::uint32_t address, std::uint32_t bytes);

 private:
  struct Range {
    std::uint32_t first;
    std::uint32_t last;  // inclusive
    bool writable;
    std::vector<std::uint32_t> words;
  };
  const Range* Find(std::uint32_t address) const;
  Range* Find(std::uint32_t address);

  std::vector<Range> ranges_;
};

}  // namespace board

/*
 * Stores the chip's address space as separate word arrays, one for each range of a fixed table.
 * Reads and writes find their range by a linear search and index its words; the byte functions are
 * built on them and so follow the same rules for gaps and read-only ranges. The static queries use
 * the table alone and need no object.
 */
#include "Platform/Board/Chip/ChipMemory.h"

#include <algorithm>

namespace board {

namespace {

struct RangeSpec {
  std::uint32_t first;
  std::uint32_t last;
  bool writable;
};

// The first two ranges are boot ROM: readable, not writable.
constexpr RangeSpec kRanges[] = {
    {0x00000000, 0x00007FFF, false}, {0x00010000, 0x0002FFFF, false}, {0x00050000, 0x00057FFF, true},
    {0x00100000, 0x001BFFFF, true},  {0x00200000, 0x002BFFFF, true},  {0xFFFC0000, 0xFFFC001F, true},
    {0xFFFD0000, 0xFFFD003F, true},  {0xFFFE0000, 0xFFFFFFFF, true},
};

const RangeSpec* FindSpec(std::uint32_t address) {
  for (const auto& r : kRanges)
    if (address >= r.first && address <= r.last) return &r;
  return nullptr;
}

}  // namespace

ChipMemory::ChipMemory() {
  // Ends are inclusive, hence the added word: 0x0000 to 0x7FFF gives 0x1FFF + 1 = 0x2000 words.
  for (const auto& r : kRanges)
    ranges_.push_back(
        {r.first, r.last, r.writable, std::vector<std::uint32_t>((r.last - r.first) / 4 + 1, 0)});
}

bool ChipMemory::IsReadable(std::uint32_t address) {
  return FindSpec(address) != nullptr;
}

bool ChipMemory::IsWritable(std::uint32_t address) {
  const RangeSpec* spec = FindSpec(address);
  return spec != nullptr && spec->writable;
}

const ChipMemory::Range* ChipMemory::Find(std::uint32_t address) const {
  for (const auto& r : ranges_)
    if (address >= r.first && address <= r.last) return &r;
  return nullptr;
}

ChipMemory::Range* ChipMemory::Find(std::uint32_t address) {
  return const_cast<Range*>(static_cast<const ChipMemory*>(this)->Find(address));
}

std::uint32_t ChipMemory::Read(std::uint32_t address) const {
  const Range* r = Find(address);
  if (r == nullptr) return 0xFFFFFFFFu;
  // The division drops the low two address bits, so an unaligned address reaches the word that
  // contains it.
  return r->words[(address - r->first) / 4];
}

void ChipMemory::Write(std::uint32_t address, std::uint32_t value) {
  Range* r = Find(address);
  if (r == nullptr || !r->writable) return;
  r->words[(address - r->first) / 4] = value;
}

std::vector<std::uint8_t> ChipMemory::ReadBytes(std::uint32_t address, std::size_t count) const {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t word = Read(address + static_cast<std::uint32_t>(i & ~std::size_t{3}));
    // The top byte comes first: of the word 0x11223344, byte 0 is 0x11 and byte 3 is 0x44.
    bytes[i] = static_cast<std::uint8_t>(word >> (24 - 8 * (i & 3)));
  }
  return bytes;
}

void ChipMemory::WriteBytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = 0;
    // A last group of fewer than four bytes is filled with zeros, so 5 bytes overwrite two whole
    // words.
    for (std::size_t k = 0; k < 4; ++k)
      word |= static_cast<std::uint32_t>(i + k < bytes.size() ? bytes[i + k] : 0) << (24 - 8 * k);
    Write(address + static_cast<std::uint32_t>(i), word);
  }
}

void ChipMemory::Clear() {
  // Fills the arrays directly and therefore also zeroes the read-only ranges, which Write would
  // skip.
  for (auto& r : ranges_) std::fill(r.words.begin(), r.words.end(), 0);
}

void ChipMemory::ClearRange(std::uint32_t address, std::uint32_t bytes) {
  // Works in whole words, so a size that is not a multiple of 4 is rounded up; read-only words
  // keep their contents.
  for (std::uint32_t off = 0; off < bytes; off += 4) Write(address + off, 0);
}

}  // namespace board

#pragma once
// Drives a codec chip model through its host interface the way the board driver does: halt and start
// through the boot mode register, verified memory writes through the indirect pair, firmware loads in the
// raw and combined layouts, the encoder record with its handshake, port slots, level-checked FIFO reads and
// DMA through a slot.

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Board/Chip/CodecChip.h"
#include "Platform/Board/Chip/EncoderSettings.h"

namespace board::testing {

using Clock = std::chrono::steady_clock;

class ChipDriver {
 public:
  explicit ChipDriver(CodecChip& chip) : chip_(chip) {}

  void Halt() { SetBootMode(2); }
  void Start() { SetBootMode(5); }
  void SetBootMode(std::uint32_t command) {
    chip_.WriteHostRegister(chipreg::kBootMode, command | 0x88);
    chip_.WriteHostRegister(chipreg::kBusMode, 10);
    chip_.WriteHostRegister(chipreg::kMiscMode, 10);
    for (std::uint32_t a : {0xFFFF1410u, 0xFFFF141Cu, 0xFFFF1420u, 0xFFFF1424u}) WriteWord(a, 0x00400000);
    WriteWord(0xFFFF14F8, command == 2 ? 0xFF000000 : 0xFFFF0000);
  }

  std::uint32_t ReadWord(std::uint32_t address) {
    chip_.WriteHostRegister(chipreg::kIndirectAddress, address);
    return chip_.ReadHostRegister(chipreg::kIndirectData);
  }
  void WriteWord(std::uint32_t address, std::uint32_t value) {
    chip_.WriteHostRegister(chipreg::kIndirectAddress, address);
    chip_.WriteHostRegister(chipreg::kIndirectData, value);
  }
  std::vector<std::uint32_t> ReadMemory(std::uint32_t address, std::size_t n) {
    std::vector<std::uint32_t> words(n);
    chip_.WriteHostRegister(chipreg::kIndirectAddress, address);
    for (auto& w : words) w = chip_.ReadHostRegister(chipreg::kIndirectData);
    return words;
  }
  bool WriteMemoryVerified(std::uint32_t address, const std::vector<std::uint32_t>& words) {
    chip_.WriteHostRegister(chipreg::kIndirectAddress, address);
    for (std::uint32_t w : words) chip_.WriteHostRegister(chipreg::kIndirectData, w);
    return ReadMemory(address, words.size()) == words;
  }

  static std::vector<std::uint32_t> BigEndianWords(const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::uint32_t> words((size + 3) / 4, 0);
    for (std::size_t i = 0; i < size; ++i)
      words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (24 - 8 * (i % 4));
    return words;
  }
  static std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
  }
  static std::vector<std::uint8_t> Bytes(const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> bytes(words.size() * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(words[i / 4] >> (24 - 8 * (i % 4)));
    return bytes;
  }

  // The raw layout: the whole file from 0x00050000.
  bool LoadRaw(const std::vector<std::uint8_t>& image) {
    return image.size() <= 32768 &&
           WriteMemoryVerified(0x00050000, BigEndianWords(image.data(), image.size()));
  }
  // The combined layout: two sections after an 8-byte file header.
  bool LoadCombined(const std::vector<std::uint8_t>& image) {
    std::size_t at = 8;
    for (int section = 0; section < 2; ++section) {
      if (at + 16 > image.size()) return false;
      const std::uint32_t address = Be32(&image[at + 4]);
      const std::uint32_t length = Be32(&image[at + 12]);
      const std::size_t words = (length + 3) / 4;
      if (at + 16 + words * 4 > image.size()) return false;
      if (!WriteMemoryVerified(address, BigEndianWords(&image[at + 16], words * 4))) return false;
      at += 16 + length;
    }
    return true;
  }

  // Enables the boot interrupt and waits for it as the driver does (at most 150 ms); the code it reports.
  std::optional<std::uint32_t> WaitForBootCode(
      std::chrono::milliseconds limit = std::chrono::milliseconds(150)) {
    chip_.WriteHostRegister(chipreg::kInterruptEnable,
                            chip_.ReadHostRegister(chipreg::kInterruptEnable) | 0x400);
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (chip_.InterruptPending()) return chip_.ReadHostRegister(chipreg::kSoftwareInterruptCode) & 0xFFFF;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return std::nullopt;
  }

  bool Boot(const std::vector<std::uint8_t>& image, bool combined, std::uint32_t expected) {
    Halt();
    if (!(combined ? LoadCombined(image) : LoadRaw(image))) return false;
    Start();
    return WaitForBootCode() == expected;
  }

  // The chip's copy of the encoder record in chip form.
  std::vector<std::uint8_t> ReadRecordBytes() { return Bytes(ReadMemory(kEncoderRecordAddress, 60)); }
  // A group write: the chip's copy with the record's bytes of the groups, all 60 words verified.
  bool WriteRecordGroups(const tZtcKelEncoderType2Parms& record,
                         const std::vector<std::pair<int, int>>& groups) {
    std::vector<std::uint8_t> merged = ReadRecordBytes();
    const auto form = EncoderRecordToChipForm(record);
    for (auto [first, last] : groups)
      for (int i = first; i <= last; ++i)
        merged[static_cast<std::size_t>(i)] = form[static_cast<std::size_t>(i)];
    return WriteMemoryVerified(kEncoderRecordAddress, BigEndianWords(merged.data(), merged.size()));
  }
  bool PollHandshakeClear(std::uint32_t bit) {
    for (int i = 0; i < 1000; ++i) {
      if ((ReadWord(kHandshakeAddress) & bit) == 0) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(1));
    }
    return false;
  }
  void SetHandshakeBit(std::uint32_t bit) { WriteWord(kHandshakeAddress, ReadWord(kHandshakeAddress) | bit); }

  // The after-boot form of the encoder record: every group, groups 3 and 4 through the handshake.
  bool ProgramEncoderRecord(const tZtcKelEncoderType2Parms& record) {
    if (!WriteRecordGroups(record, {{0, 13}, {15, 15}, {170, 239}})) return false;
    if (!PollHandshakeClear(0x100) || !WriteRecordGroups(record, {{14, 14}, {16, 54}})) return false;
    SetHandshakeBit(0x2);
    if (!PollHandshakeClear(0x1) || !WriteRecordGroups(record, {{55, 169}})) return false;
    SetHandshakeBit(0x1);
    return true;
  }

  void OpenSlot(int slot, int port) {
    WriteWord(0xFFFF1408 + 4u * static_cast<std::uint32_t>(slot),
              (0x4001u | 2u * static_cast<std::uint32_t>(port)) << 16);
  }
  void CloseSlot(int slot) {
    const std::uint32_t a = 0xFFFF1408 + 4u * static_cast<std::uint32_t>(slot);
    WriteWord(a, ReadWord(a) & ~0x1FFFFu);
  }
  std::uint32_t Level(int port) {
    static constexpr std::uint32_t kLevels[4] = {0xFFFF1414, 0xFFFF1428, 0xFFFF142C, 0xFFFF1430};
    return ReadWord(kLevels[port]) >> 16;
  }

  // Reads the 4-word field header from a port by PIO, skipping words that are not F0/F1.
  std::optional<std::vector<std::uint32_t>> ReadHeader(int port, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::vector<std::uint32_t> header;
    while (Clock::now() < deadline) {
      if (Level(port) == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      const std::uint32_t w = chip_.ReadHostRegister(4u * static_cast<std::uint32_t>(port));
      if (header.empty() && w != 0xFFFFFFF0 && w != 0xFFFFFFF1) continue;
      header.push_back(w);
      if (header.size() == 4) return header;
    }
    return std::nullopt;
  }

  // Moves n words through a slot as a demand-mode DMA does, waiting for data; the chip's word values.
  std::optional<std::vector<std::uint32_t>> Pull(int slot, std::size_t n, std::chrono::milliseconds limit) {
    std::vector<std::uint32_t> words(n);
    std::size_t got = 0;
    const auto deadline = Clock::now() + limit;
    while (got < n && Clock::now() < deadline) {
      const std::size_t k = chip_.PullDmaWords(slot, words.data() + got, n - got);
      if (k == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      got += k;
    }
    if (got < n) return std::nullopt;
    return words;
  }
  bool Push(int slot, const std::vector<std::uint32_t>& words, std::chrono::milliseconds limit) {
    std::size_t put = 0;
    const auto deadline = Clock::now() + limit;
    while (put < words.size() && Clock::now() < deadline) {
      const std::size_t k = chip_.PushDmaWords(slot, words.data() + put, words.size() - put);
      if (k == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      put += k;
    }
    return put == words.size();
  }

 private:
  CodecChip& chip_;
};

}  // namespace board::testing

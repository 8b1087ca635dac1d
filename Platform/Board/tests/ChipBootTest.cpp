// The board with its codec chip model, driven through BAR0 and BAR1 as the driver boots a chip: detect,
// halt, load the firmware verified through the indirect pair, start, enable the boot interrupt and wait for
// the interrupt and the boot code.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Platform/Board/Chip/CodecChip.h"
#include "Platform/Board/Chip/FirmwareImage.h"
#include "Platform/Board/Machine.h"
#include "Platform/Board/tests/BoardTestSupport.h"
#include "Platform/Testing/TestEnvironment.h"

namespace board::testing {
namespace {

// Drives a fully built board one register access at a time, so that single steps of a boot can be
// checked or made to fail. Boot loads the image in boot mode 2, switches to mode 5 and then
// enables interrupt bit 0x400, after which a test polls the one interrupt line that the chips
// share. The low half of register 0x1C then tells which firmware came up. Faults enter through the
// BoardConfig or a machine.txt file, and their effect is read back through the same registers.
constexpr std::uint32_t kIntCsr = 0x68;
constexpr std::uint32_t kStartIntCsr = 0x000C0900;

// A board built by the library's own chip factory, attached to test memory and line.
struct RealBoard {
  explicit RealBoard(const BoardConfig& config) : board(config, DefaultChipFactory()) {
    board.Attach(&memory, &line);
    board.WriteRegister(0, kIntCsr, kStartIntCsr, 4);
  }
  ~RealBoard() { board.Detach(); }

  std::uint32_t Reg(int chip, std::uint32_t offset) {
    return board.ReadRegister(1, 0x100u * chip + offset, 4);
  }
  void Reg(int chip, std::uint32_t offset, std::uint32_t value) {
    board.WriteRegister(1, 0x100u * chip + offset, value, 4);
  }
  // Selects the address through 0x2C, then fetches the data at 0x30. This moves the chip's
  // internal address, so a sequential transfer must set 0x2C again afterwards.
  std::uint32_t ReadWord(int chip, std::uint32_t address) {
    Reg(chip, 0x2C, address);
    return Reg(chip, 0x30);
  }
  // Command 2 comes before loading and command 5 starts the firmware. Only two writes depend on
  // it: 0x34 gets 0x8A for 2 and 0x8D for 5, and the word at 0xFFFF14F8 gets its own value for 5.
  void SetBootMode(int chip, std::uint32_t command) {
    Reg(chip, 0x34, command | 0x88);
    Reg(chip, 0x20, 10);
    Reg(chip, 0x24, 10);
    for (std::uint32_t address : {0xFFFF1410u, 0xFFFF141Cu, 0xFFFF1420u, 0xFFFF1424u}) {
      Reg(chip, 0x2C, address);
      Reg(chip, 0x30, 0x00400000);
    }
    Reg(chip, 0x2C, 0xFFFF14F8);
    Reg(chip, 0x30, command == 5 ? 0xFFFF0000 : 0xFF000000);
  }
  bool Detect(int chip) {
    SetBootMode(chip, 2);
    Reg(chip, 0x20, 10);
    Reg(chip, 0x24, 10);
    // An absent chip does not hold the two values just written. The revision sits in the upper
    // half of its word, so 0x0001xxxx passes and 0x0000xxxx fails; it is read only when the first
    // check succeeded.
    const bool present = Reg(chip, 0x20) == 10 && Reg(chip, 0x24) == 10;
    return present && (ReadWord(chip, 0xFFFF14F4) >> 16) >= 1;
  }
  // Raw image: big-endian words from 0x00050000, written and then verified.
  bool LoadRaw(int chip, const std::vector<std::uint8_t>& image) {
    const std::size_t words = (image.size() + 3) / 4;
    auto word = [&](std::size_t i) {
      std::uint32_t w = 0;
      // Bytes past the end of the image count as zero: 01 02 03 04 05 gives the two words
      // 0x01020304 and 0x05000000.
      for (std::size_t b = 0; b < 4; ++b) w = w << 8 | (4 * i + b < image.size() ? image[4 * i + b] : 0);
      return w;
    };
    Reg(chip, 0x2C, 0x00050000);
    for (std::size_t i = 0; i < words; ++i) Reg(chip, 0x30, word(i));
    // The data port steps the internal address on with each access, so it has to be rewound here
    // or the check would read beyond the image.
    Reg(chip, 0x2C, 0x00050000);
    for (std::size_t i = 0; i < words; ++i) {
      if (Reg(chip, 0x30) != word(i)) return false;
    }
    return true;
  }
  // A failed load returns from this method only, not from the calling test, and leaves the chip
  // unstarted.
  void Boot(int chip, const std::vector<std::uint8_t>& image) {
    SetBootMode(chip, 2);
    ASSERT_TRUE(LoadRaw(chip, image));
    SetBootMode(chip, 5);
    Reg(chip, 0x14, Reg(chip, 0x14) | 0x400);
  }

  // Memory and line are declared before the board, so they outlive it: the board holds pointers to
  // both.
  TestBusMemory memory{0x10000000, 0x1000};
  TestInterruptLine line;
  EvaluationBoard board;
};

TEST(ChipBootTest, EachFirmwareBootsWithItsCodeAndTheLocalInterrupt) {
  struct Case {
    FirmwareKind kind;
    std::uint32_t code;
  };
  for (const Case c : {Case{FirmwareKind::Encoder, 0xFF82}, Case{FirmwareKind::Decoder, 0xFFA2}}) {
    RealBoard board(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
    for (int chip = 0; chip < 2; ++chip) {
      ASSERT_TRUE(board.Detect(chip));
      board.Boot(chip, BuildRawFirmwareImage(c.kind));
      ASSERT_TRUE(Eventually([&] { return board.line.Asserted(); }));
      EXPECT_EQ(board.board.ReadRegister(0, kIntCsr, 4) & (1u << 15), 1u << 15);
      EXPECT_EQ(board.Reg(chip, 0x1C) & 0xFFFF, c.code);
      EXPECT_EQ(board.Reg(chip, 0x14) & board.Reg(chip, 0x18), 0x400u);
      // The ISR disables the boot interrupt; the line drops.
      board.Reg(chip, 0x14, board.Reg(chip, 0x14) & ~0x400u);
      // Both chips share the line, so it must be low before the next chip boots; otherwise the
      // wait for that chip would succeed on this one's interrupt.
      EXPECT_FALSE(board.line.Asserted());
      board.Reg(chip, 0x18, 0x400);
    }
  }
}

TEST(ChipBootTest, AnAbsentChipOrOneWithoutRevisionIsNotDetected) {
  BoardConfig config = BoardConfig::ForVariant(BoardVariant::TwoChipSd);
  config.chips[0].faults.noRevision = true;
  RealBoard faulty(config);
  EXPECT_FALSE(faulty.Detect(0));
  EXPECT_TRUE(faulty.Detect(1));
  RealBoard oneChip(BoardConfig::ForVariant(BoardVariant::OneChipSd));
  EXPECT_FALSE(oneChip.Detect(0));
  EXPECT_TRUE(oneChip.Detect(1));
}

TEST(ChipBootTest, BootFaultsGiveTheDriverNoCodeOrTheWrongOneInTime) {
  struct Case {
    const char* what;
    ChipFaults faults;
    bool bootsAtAll;
    std::uint32_t code;
  };
  ChipFaults noBoot, lateBoot, wrongCode;
  noBoot.noBoot = true;
  lateBoot.lateBoot = true;
  wrongCode.wrongCode = true;
  // For "no boot" the code 0 is only a filler, since bootsAtAll skips the comparison. "Wrong code"
  // loads the encoder image but expects 0xFFA2, the code of the decoder firmware.
  for (const Case& c : {Case{"no boot", noBoot, false, 0}, Case{"late boot", lateBoot, true, 0xFF82},
                        Case{"wrong code", wrongCode, true, 0xFFA2}}) {
    SCOPED_TRACE(c.what);
    BoardConfig config = BoardConfig::ForVariant(BoardVariant::OneChipSd);
    config.chips[1].faults = c.faults;
    RealBoard board(config);
    ASSERT_TRUE(board.Detect(1));
    // Taken before Boot, so the time spent loading and verifying counts towards the 150 ms.
    const auto started = std::chrono::steady_clock::now();
    board.Boot(1, BuildRawFirmwareImage(FirmwareKind::Encoder));
    if (c.faults.noBoot || c.faults.lateBoot) {
      // What the driver sees at its 150 ms deadline (a slower machine only sees less).
      std::this_thread::sleep_until(started + std::chrono::milliseconds(150));
      EXPECT_FALSE(board.line.Asserted());
      EXPECT_EQ(board.Reg(1, 0x18) & 0x400, 0u);
    }
    if (c.bootsAtAll) {
      ASSERT_TRUE(Eventually([&] { return board.line.Asserted(); }));
      EXPECT_EQ(board.Reg(1, 0x1C) & 0xFFFF, c.code);
    }
    // Switched off through the test view, the next boot is sound.
    board.board.SetChipFaults(1, {});
    // The first boot may have left the line asserted. Its enables and flags are cleared first, so
    // that the wait below can only be met by the second boot.
    board.Reg(1, 0x14, 0);
    board.Reg(1, 0x18, 0xC00);
    board.Boot(1, BuildRawFirmwareImage(FirmwareKind::Encoder));
    ASSERT_TRUE(Eventually([&] { return board.line.Asserted(); }));
    EXPECT_EQ(board.Reg(1, 0x1C) & 0xFFFF, 0xFF82u);
  }
}

TEST(ChipBootTest, MachineDescriptionFaultsReachTheChipModel) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the next one reads it.
  std::ofstream(ztc::testing::SystemRoot() / "machine.txt") << "board one-chip-sd chip1=no-revision\n";
  auto devices = CreateMachineDevices(ztc::testing::SystemRoot());
  ASSERT_EQ(devices.size(), 1u);
  EvaluationBoard* board = AsBoard(devices[0].get());
  ASSERT_NE(AsCodecChip(board->Chip(1)), nullptr);
  // 0x12C and 0x130 are chip 1's 0x2C and 0x30. An upper half of zero is what makes Detect refuse
  // a chip.
  board->WriteRegister(1, 0x12C, 0xFFFF14F4, 4);
  EXPECT_EQ(board->ReadRegister(1, 0x130, 4) >> 16, 0u);
}

}  // namespace
}  // namespace board::testing

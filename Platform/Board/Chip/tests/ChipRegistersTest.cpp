// The chip's host interface as the driver uses it: memory ranges and the indirect pair, firmware loads and
// boot codes, the fault switches, halts and restarts, and the parameter handshake.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/Board/Chip/CodecChip.h"
#include "Platform/Board/Chip/FirmwareImage.h"
#include "Platform/Board/Chip/tests/ChipDriver.h"

namespace board {
namespace {

using testing::ChipDriver;

class ChipRegistersTest : public ::testing::Test {
 protected:
  CodecChip chip{CodecChipConfig{.index = 1}};
  ChipDriver driver{chip};
};

TEST_F(ChipRegistersTest, DetectionReadsBackModesAndRevision) {
  driver.Halt();
  EXPECT_EQ(chip.ReadHostRegister(chipreg::kBusMode), 10u);
  EXPECT_EQ(chip.ReadHostRegister(chipreg::kMiscMode), 10u);
  EXPECT_EQ(driver.ReadWord(0xFFFF14F4) >> 16, 1u);
  EXPECT_EQ(chip.ReadHostRegister(chipreg::kBootMode), 0x8Au);

  CodecChip absent{CodecChipConfig{.present = false}};
  ChipDriver(absent).Halt();
  EXPECT_EQ(absent.ReadHostRegister(chipreg::kBusMode), 0u);
  EXPECT_EQ(absent.ReadHostRegister(chipreg::kInterruptFlags), 0u);
  EXPECT_FALSE(absent.InterruptPending());
}

TEST_F(ChipRegistersTest, MemoryRangesAndAutoIncrement) {
  struct Case {
    std::uint32_t address;
    bool readable;
    bool writable;
  };
  const Case cases[] = {
      {0x00000000, true, false},  {0x00007FFC, true, false},  {0x00008000, false, false},
      {0x00010000, true, false},  {0x00030000, false, false}, {0x00050000, true, true},
      {0x00057FFC, true, true},   {0x00058000, false, false}, {0x001BFFFC, true, true},
      {0x001C0000, false, false}, {0x002BFFFC, true, true},   {0xFFFC001C, true, true},
      {0xFFFC0020, false, false}, {0xFFFD003C, true, true},   {0xFFFE0000, true, true},
      {0xFFFF0400, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    driver.WriteWord(c.address, 0x12345678);
    const std::uint32_t value = driver.ReadWord(c.address);
    if (!c.readable)
      EXPECT_EQ(value, 0xFFFFFFFFu);
    else
      EXPECT_EQ(value == 0x12345678u, c.writable);
  }
  // One address write, then each data access moves on by 4 bytes, reads and writes alike.
  const std::vector<std::uint32_t> words = {1, 2, 3, 4, 5};
  EXPECT_TRUE(driver.WriteMemoryVerified(0x00100000, words));
  EXPECT_EQ(chip.ReadHostRegister(chipreg::kIndirectAddress), 0x00100014u);
  EXPECT_EQ(driver.ReadWord(0x00100010), 5u);
}

TEST_F(ChipRegistersTest, EachFirmwareBootsWithItsCodeWithinTheDriversWait) {
  struct Case {
    std::vector<std::uint8_t> image;
    bool combined;
    std::uint32_t code;
  };
  const Case cases[] = {
      {BuildRawFirmwareImage(FirmwareKind::Encoder), false, kBootCodeEncoder},
      {BuildRawFirmwareImage(FirmwareKind::Decoder), false, kBootCodeDecoder},
      {BuildCombinedEncoderImage(), true, kBootCodeEncoder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    driver.Halt();
    ASSERT_TRUE(c.combined ? driver.LoadCombined(c.image) : driver.LoadRaw(c.image));
    // The loaded words read back exactly (the driver verifies every one).
    EXPECT_EQ(driver.ReadWord(0x00050000), 0x5A543734u);
    driver.Start();
    EXPECT_EQ(driver.WaitForBootCode(), c.code);
    EXPECT_EQ(chip.ReadHostRegister(chipreg::kInterruptFlags) & kChipInterruptBoot, kChipInterruptBoot);
    // The driver's interrupt routine disables 0x400 and acknowledges it at the next run.
    chip.WriteHostRegister(chipreg::kInterruptEnable, 0);
    EXPECT_FALSE(chip.InterruptPending());
    chip.WriteHostRegister(chipreg::kInterruptFlags, kChipInterruptBoot);
    EXPECT_EQ(chip.ReadHostRegister(chipreg::kInterruptFlags), 0u);
  }
  EXPECT_EQ(chip.Statistics().boots, 3u);
}

TEST_F(ChipRegistersTest, HaltClearsTheCodeAndRestartBootsAgain) {
  const auto image = BuildRawFirmwareImage(FirmwareKind::Encoder);
  ASSERT_TRUE(driver.Boot(image, false, kBootCodeEncoder));
  driver.Halt();
  EXPECT_EQ(chip.ReadHostRegister(chipreg::kSoftwareInterruptCode), 0u);
  EXPECT_FALSE(chip.InterruptPending());
  // A restart reloads and starts again, as after a transfer time-out.
  ASSERT_TRUE(driver.Boot(image, false, kBootCodeEncoder));
  ASSERT_TRUE(driver.Boot(image, false, kBootCodeEncoder));
}

TEST_F(ChipRegistersTest, FaultSwitchesAndUnknownImagesGiveNoCodeInTime) {
  const auto encoder = BuildRawFirmwareImage(FirmwareKind::Encoder);
  const auto decoder = BuildRawFirmwareImage(FirmwareKind::Decoder);

  chip.SetFaults({.doesNotBoot = true});
  EXPECT_FALSE(driver.Boot(encoder, false, kBootCodeEncoder));

  chip.SetFaults({.bootsLate = true});
  EXPECT_FALSE(driver.Boot(encoder, false, kBootCodeEncoder));
  EXPECT_EQ(driver.WaitForBootCode(std::chrono::milliseconds(3000)), kBootCodeEncoder);  // it does come, late

  // The driver expects the code of the firmware the function needs: a wrong one makes its boot time out.
  chip.SetFaults({.wrongBootCode = true});
  EXPECT_FALSE(driver.Boot(encoder, false, kBootCodeEncoder));
  EXPECT_EQ(chip.ReadHostRegister(chipreg::kSoftwareInterruptCode), kBootCodeDecoder);
  EXPECT_FALSE(driver.Boot(decoder, false, kBootCodeDecoder));
  EXPECT_EQ(chip.ReadHostRegister(chipreg::kSoftwareInterruptCode), kBootCodeEncoder);

  chip.SetFaults({});
  std::vector<std::uint8_t> garbage(1024, 0x5A);
  EXPECT_FALSE(driver.Boot(garbage, false, kBootCodeEncoder));
  EXPECT_TRUE(driver.Boot(encoder, false, kBootCodeEncoder));
}

TEST_F(ChipRegistersTest, ParameterRecordWithHandshake) {
  ASSERT_TRUE(driver.Boot(BuildRawFirmwareImage(FirmwareKind::Encoder), false, kBootCodeEncoder));
  // The image's default record is the chip's copy after a load.
  EXPECT_EQ(driver.ReadRecordBytes()[2], 5u);

  tZtcKelEncoderType2Parms record = DefaultEncoderParms(VIDEOMODE_PAL);
  record.loadStepSizes = 1;
  record.visualWeightingMode = 1;
  record.stepSizes[0] = 1234;
  record.yWeights[3] = 77;
  ASSERT_TRUE(driver.ProgramEncoderRecord(record));
  // The firmware took both groups and cleared the handshake bits; the rest stays as written.
  EXPECT_EQ(driver.ReadWord(kHandshakeAddress) & 0x103u, 0u);
  const auto copy = EncoderRecordFromChipForm(driver.ReadRecordBytes().data());
  EXPECT_EQ(copy.videoMode, VIDEOMODE_PAL);
  EXPECT_EQ(copy.stepSizes[0], 1234);
  EXPECT_EQ(copy.yWeights[3], 77);

  // A live rate change is one word at 0x00057F08.
  driver.WriteWord(0x00057F08, MakeRateWord(RATEMODE_TARGET_SIZE, 20000));
  EXPECT_EQ(driver.ReadWord(0x00057F08), 0x01004E20u);

  // A live group-3 write (no handshake bit set by the driver) is consumed once the host leaves the pair
  // alone.
  record.stepSizes[1] = 999;
  ASSERT_TRUE(driver.PollHandshakeClear(0x100));
  ASSERT_TRUE(driver.WriteRecordGroups(record, {{14, 14}, {16, 54}}));
  const auto deadline = testing::Clock::now() + std::chrono::seconds(2);
  while ((driver.ReadWord(kHandshakeAddress) & 0x100) && testing::Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(driver.ReadWord(kHandshakeAddress) & 0x100u, 0u);
}

TEST_F(ChipRegistersTest, PllGpioAndSlotControlAreRegisters) {
  chip.WriteHostRegister(chipreg::kPllHigh, 0x108);
  chip.WriteHostRegister(chipreg::kPllLow, 0x03);
  EXPECT_EQ(chip.ReadHostRegister(chipreg::kPllHigh), 0x08u);
  EXPECT_EQ(chip.ReadHostRegister(chipreg::kPllLow), 0x03u);
  driver.WriteWord(0xFFFF1404, 0xABCD0000);
  EXPECT_EQ(driver.ReadWord(0xFFFF1404), 0xABCD0000u);

  EXPECT_FALSE(chip.SlotOpen(0));
  driver.OpenSlot(0, 3);
  EXPECT_EQ(driver.ReadWord(0xFFFF1408), 0x40070000u);
  EXPECT_TRUE(chip.SlotOpen(0));
  EXPECT_FALSE(chip.SlotHasData(0));
  EXPECT_TRUE(chip.SlotHasRoom(0));
  driver.CloseSlot(0);
  EXPECT_EQ(driver.ReadWord(0xFFFF1408), 0x40060000u);
  EXPECT_FALSE(chip.SlotOpen(0));
  std::uint32_t word = 1;
  EXPECT_EQ(chip.PushDmaWords(0, &word, 1), 0u);  // a closed slot moves nothing

  // The HD module's sync raises 0x800 from outside; the listener hears of it.
  int changes = 0;
  chip.SetChangeListener([&] { ++changes; });
  chip.WriteHostRegister(chipreg::kInterruptEnable, kChipInterruptHdSync);
  chip.RaiseInterruptFlags(kChipInterruptHdSync);
  EXPECT_TRUE(chip.InterruptPending());
  chip.WriteHostRegister(chipreg::kInterruptFlags, kChipInterruptHdSync);
  EXPECT_FALSE(chip.InterruptPending());
  EXPECT_GE(changes, 3);
}

TEST_F(ChipRegistersTest, ResetClearsMemoryAndRegisters) {
  ASSERT_TRUE(driver.Boot(BuildRawFirmwareImage(FirmwareKind::Decoder), false, kBootCodeDecoder));
  chip.Reset();
  EXPECT_EQ(driver.ReadWord(0x00050000), 0u);
  EXPECT_EQ(chip.ReadHostRegister(chipreg::kInterruptEnable), 0u);
  EXPECT_EQ(chip.ReadHostRegister(chipreg::kSoftwareInterruptCode), 0u);
  driver.Start();
  EXPECT_FALSE(driver.WaitForBootCode(std::chrono::milliseconds(50)).has_value());
}

}  // namespace
}  // namespace board

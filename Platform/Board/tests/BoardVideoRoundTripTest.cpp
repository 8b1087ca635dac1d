// A field travels through the whole board: the pattern on the input connector is encoded by chip 1, carried
// to host memory by a bridge DMA chain (header and tail by PIO through BAR1, as the transfer engine does),
// then carried back by a host-to-board chain into chip 0, whose decoder firmware puts it on the output sink.

#include <gtest/gtest.h>

#include "Platform/Board/Chip/CodecChip.h"
#include "Platform/Board/Chip/FirmwareImage.h"
#include "Platform/Board/Chip/TestPatternSource.h"
#include "Platform/Board/Chip/tests/ChipDriver.h"
#include "Platform/Board/Machine.h"
#include "Platform/Board/tests/BoardTestSupport.h"

namespace board::testing {
namespace {

constexpr std::uint64_t kBase = 0x20000000;
constexpr std::uint64_t kDescriptors = kBase;
constexpr std::uint64_t kSample = kBase + 0x1000;
constexpr std::uint32_t kPageBytes = 4096;

class BoardVideoRoundTripTest : public ::testing::Test {
 protected:
  BoardVideoRoundTripTest() : board(BoardConfig::ForVariant(BoardVariant::TwoChipSd), DefaultChipFactory()) {
    board.Attach(&memory, &line);
    Bar0(0x0C, 0xC0);
    Bar0(0x68, 0x000C0900);
  }
  ~BoardVideoRoundTripTest() override { board.Detach(); }

  void Bar0(std::uint32_t offset, std::uint32_t value) {
    board.WriteRegister(0, offset, value, offset == 0x0C ? 1 : 4);
  }
  std::uint32_t Reg(int chip, std::uint32_t offset) {
    return board.ReadRegister(1, 0x100u * chip + offset, 4);
  }
  std::uint32_t InternalWord(int chip, std::uint32_t address) {
    board.WriteRegister(1, 0x100u * chip + 0x2C, address, 4);
    return Reg(chip, 0x30);
  }
  void SetInternalWord(int chip, std::uint32_t address, std::uint32_t value) {
    board.WriteRegister(1, 0x100u * chip + 0x2C, address, 4);
    board.WriteRegister(1, 0x100u * chip + 0x30, value, 4);
  }
  std::uint32_t Level(int chip, int port) {
    static constexpr std::uint32_t kLevels[4] = {0xFFFF1414, 0xFFFF1428, 0xFFFF142C, 0xFFFF1430};
    return InternalWord(chip, kLevels[port]) >> 16;
  }
  void OpenSlot(int chip, int slot, int port) {
    SetInternalWord(chip, 0xFFFF1408 + 4u * slot, (0x4001u | 2u * port) << 16);
  }

  // A chain over [address, address + bytes) cut at page boundaries, as the class driver's mappings come.
  void RunChain(int channel, int chip, int slot, std::uint64_t address, std::uint32_t bytes,
                bool boardToHost) {
    const std::uint32_t direction = boardToHost ? 8 : 0;
    std::uint64_t at = kDescriptors;
    while (bytes > 0) {
      const std::uint32_t piece = std::min<std::uint32_t>(bytes, kPageBytes - (address % kPageBytes));
      memory.StoreLe32(at, static_cast<std::uint32_t>(address));
      memory.StoreLe32(at + 4, 0);
      memory.StoreLe32(at + 8, piece);
      memory.StoreLe32(at + 12, static_cast<std::uint32_t>(at + 16) | 1 | direction);
      at += 16;
      address += piece;
      bytes -= piece;
    }
    memory.StoreLe32(at, static_cast<std::uint32_t>(at + 16));
    memory.StoreLe32(at + 4, 0);
    memory.StoreLe32(at + 8, 0);
    memory.StoreLe32(at + 12, 3 | direction);
    board.WriteRegister(1, channel == 0 ? 0x604 : 0x608, 4u | chip << 1 | slot, 4);
    board.WriteRegister(0, channel == 0 ? 0x80 : 0x94, 0x00021F43, 4);
    board.WriteRegister(0, channel == 0 ? 0x90 : 0xA4,
                        static_cast<std::uint32_t>(kDescriptors) | 1 | direction, 4);
    board.WriteRegister(0, channel == 0 ? 0xA8 : 0xA9, 3, 1);
    ASSERT_TRUE(Eventually([&] { return line.Asserted(); }));
    EXPECT_NE(board.ReadRegister(0, 0x68, 4) & (channel == 0 ? 1u << 21 : 1u << 22), 0u);
    board.WriteRegister(0, channel == 0 ? 0xA8 : 0xA9, 8, 1);
    board.WriteRegister(1, channel == 0 ? 0x604 : 0x608, 0xFFFFFFFB, 4);
  }
  void StoreWordsBigEndian(std::uint64_t address, const std::vector<std::uint32_t>& words) {
    memory.Store(address, ChipDriver::Bytes(words));
  }

  TestBusMemory memory{kBase, 0x200000};
  TestInterruptLine line;
  EvaluationBoard board;
};

TEST_F(BoardVideoRoundTripTest, CapturedFieldComesBackOnTheOutputSink) {
  CodecChip& encoder = *AsCodecChip(board.Chip(1));
  CodecChip& decoder = *AsCodecChip(board.Chip(0));
  ChipDriver encoderDriver(encoder), decoderDriver(decoder);
  ASSERT_TRUE(decoderDriver.Boot(BuildRawFirmwareImage(FirmwareKind::Decoder), false, kBootCodeDecoder));
  ASSERT_TRUE(encoderDriver.Boot(BuildRawFirmwareImage(FirmwareKind::Encoder), false, kBootCodeEncoder));
  for (int chip = 0; chip < 2; ++chip) board.WriteRegister(1, 0x100u * chip + 0x14, 0, 4);
  ASSERT_TRUE(encoderDriver.ProgramEncoderRecord(DefaultEncoderParms(VIDEOMODE_NTSC)));

  // Header by PIO from port 1.
  std::vector<std::uint32_t> header;
  ASSERT_TRUE(Eventually([&] {
    while (header.size() < 4 && Level(1, 1) > 0) {
      const std::uint32_t word = Reg(1, 0x04);
      if (!header.empty() || word == 0xFFFFFFF0 || word == 0xFFFFFFF1) header.push_back(word);
    }
    return header.size() == 4;
  }));
  const std::uint32_t words = header[3];
  ASSERT_GT(words, 80u);

  // Payload less its last 80 words by DMA through slot 0; the tail stays in the FIFO for PIO.
  OpenSlot(1, 0, 1);
  StoreWordsBigEndian(kSample, header);
  RunChain(0, 1, 0, kSample + 16, (words - 80) * 4, true);
  ASSERT_TRUE(Eventually([&] { return Level(1, 1) >= 80; }));
  std::vector<std::uint32_t> tail;
  for (int i = 0; i < 80; ++i) tail.push_back(Reg(1, 0x04));
  StoreWordsBigEndian(kSample + 16 + (words - 80) * 4, tail);
  const auto stream = memory.Load(kSample, 20);
  EXPECT_EQ(std::vector<std::uint8_t>(stream.begin(), stream.begin() + 4),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, static_cast<std::uint8_t>(0xF0 | (header[0] & 1))}));
  EXPECT_EQ(stream[16], 0xFF);  // the code-stream's SOC marker, in stream order
  EXPECT_EQ(stream[17], 0x4F);

  // The sample back to chip 0 through slot 1 on port 1; its decoder renders to the board's output.
  OpenSlot(0, 1, 1);
  RunChain(1, 0, 1, kSample, 16 + words * 4, false);
  const auto sink = board.DefaultVideoSink();
  ASSERT_TRUE(Eventually([&] { return sink->Count(0) == 1; }));
  EXPECT_EQ(sink->Last(0)->picture.frameNumber, header[1]);
  VideoPicture decoded = sink->Last(0)->picture;
  EXPECT_EQ(ReadFrameCounter(decoded.y.data(), decoded.width, decoded.height, decoded.width, 480), header[1]);
}

}  // namespace
}  // namespace board::testing

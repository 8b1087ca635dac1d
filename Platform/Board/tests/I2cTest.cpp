// The I2C controller stepped by the driver's write and read protocols, against each board's video chips.

#include <gtest/gtest.h>

#include <optional>

#include "Platform/Board/tests/BoardTestSupport.h"

namespace board::testing {
namespace {

// Steps the I2C controller through its four BAR1 registers and checks which device addresses
// answer and what gets logged. I2cHost turns one register access into a chain of writes, each
// allowed only once the status shows the controller ready for it. Status 0 means idle, before and
// after an access, and 2 means that the next byte may follow. A device that does not answer leaves
// the status at 0, so the host gives up after its polls and the next access can start normally.
constexpr std::uint32_t kRegister = 0x200;
constexpr std::uint32_t kData = 0x204;
constexpr std::uint32_t kStatus = 0x208;
constexpr std::uint32_t kAddress = 0x20C;

class I2cHost {
 public:
  explicit I2cHost(StubBoard& board) : board_(board) {}

  bool Write(std::uint8_t device, std::uint8_t reg, std::uint8_t value) {
    if (!WaitFor(0)) return false;
    board_.Bar1(kAddress, device);
    if (!WaitFor(2)) return false;
    board_.Bar1(kRegister, reg);
    if (!WaitFor(2)) return false;
    board_.Bar1(kData, value);
    return WaitFor(0);
  }
  // The register number is sent under the write address, then the device is addressed again with
  // the low bit set to turn the transfer round: 0x98 selects, 0x99 reads. The value counts only if
  // the controller returns to idle afterwards.
  std::optional<std::uint8_t> Read(std::uint8_t device, std::uint8_t reg) {
    if (!WaitFor(0)) return std::nullopt;
    board_.Bar1(kAddress, device);
    if (!WaitFor(2)) return std::nullopt;
    board_.Bar1(kRegister, reg);
    if (!WaitFor(2)) return std::nullopt;
    board_.Bar1(kAddress, device + 1);
    if (!WaitFor(2)) return std::nullopt;
    const auto value = static_cast<std::uint8_t>(board_.Bar1(kData) & 0xFF);
    if (!WaitFor(0)) return std::nullopt;
    return value;
  }

 private:
  bool WaitFor(std::uint32_t status) {
    // The limit is a number of status reads, not a time, so a silent device costs 50 reads and no
    // sleep.
    for (int i = 0; i < 50; ++i) {
      if ((board_.Bar1(kStatus) & 0xFF) == status) return true;
    }
    return false;
  }
  StubBoard& board_;
};

TEST(I2cTest, EachBoardAnswersOnItsOwnDeviceAddresses) {
  struct Case {
    BoardVariant variant;
    std::vector<std::uint8_t> answering;
  };
  const std::vector<std::uint8_t> all = {0x88, 0x40, 0x54, 0xD4, 0x98, 0x72};
  for (const Case& c :
       {Case{BoardVariant::OneChipSd, {0x88, 0x54}}, Case{BoardVariant::HdModule, {0x88, 0x54}},
        Case{BoardVariant::HdVariant, {0x98, 0x72}}}) {
    SCOPED_TRACE(VariantName(c.variant));
    StubBoard board(BoardConfig::ForVariant(c.variant));
    I2cHost host(board);
    // All addresses are tried on one board in turn, so this also shows that a refused write does
    // not block the next device.
    for (std::uint8_t device : all) {
      const bool expected = std::find(c.answering.begin(), c.answering.end(), device) != c.answering.end();
      // The cast makes a failure print the address as a number; a std::uint8_t would print as a
      // character.
      EXPECT_EQ(host.Write(device, 0x42, 0x40), expected) << int(device);
    }
  }
}

TEST(I2cTest, WritesAndReadsReachTheRegisterFileAndTheLog) {
  StubBoard board(BoardConfig::ForVariant(BoardVariant::HdVariant));
  I2cHost host(board);
  EXPECT_EQ(host.Read(0x98, 0x00), 0x13);  // the HD variant's identity
  ASSERT_TRUE(host.Write(0x72, 0x3C, 0x05));
  ASSERT_TRUE(host.Write(0x72, 0x37, 0x0F));
  EXPECT_EQ(host.Read(0x72, 0x3C), 0x05);
  EXPECT_EQ(board.board.I2cDeviceAt(0x72)->Peek(0x37), 0x0F);
  const std::vector<I2cAccess> expected = {{0x98, 0x00, 0x13, true},
                                           {0x72, 0x3C, 0x05, false},
                                           {0x72, 0x37, 0x0F, false},
                                           {0x72, 0x3C, 0x05, true}};
  EXPECT_EQ(board.board.I2c().Log(), expected);
  // One fewer than the bus log, because the read from 0x98 belongs to another device. Peek adds no
  // entry to either log.
  EXPECT_EQ(board.board.I2cDeviceAt(0x72)->Log().size(), 3u);
}

TEST(I2cTest, ASilentDeviceLeavesTheStatusIdleSoTheFallbackProbeWorks) {
  BoardConfig config = BoardConfig::ForVariant(BoardVariant::TwoChipSd);
  // With the decoder moved to 0x40, nothing is left to answer at 0x88.
  config.decoderAddress = 0x40;
  config.encoderAddress = 0xD4;
  config.silentI2cDevices = {0xD4};
  StubBoard board(config);
  I2cHost host(board);
  board.Bar1(kAddress, 0x88);
  EXPECT_EQ(board.Bar1(kStatus), 0u);  // never ready
  EXPECT_FALSE(host.Write(0x88, 0x00, 0x58));
  EXPECT_TRUE(host.Write(0x40, 0x00, 0x08));  // the next access starts from idle
  EXPECT_FALSE(host.Write(0xD4, 0x00, 0xFE));
  board.board.SetI2cAcknowledge(0xD4, true);
  EXPECT_TRUE(host.Write(0xD4, 0x00, 0xFE));
  // Only completed accesses are logged: the refused writes to 0x88 and the first one to 0xD4 are
  // missing.
  EXPECT_EQ(board.board.I2c().Log(),
            (std::vector<I2cAccess>{{0x40, 0x00, 0x08, false}, {0xD4, 0x00, 0xFE, false}}));
}

}  // namespace
}  // namespace board::testing

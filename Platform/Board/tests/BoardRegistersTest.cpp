// The board register window as the driver's start-up and configuration use it.

#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Board/tests/BoardTestSupport.h"

namespace board::testing {
namespace {

// Offsets in BAR1. The first two are relative to a chip's window of 0x100 bytes, so chip 1's bus
// mode is at 0x120; the other three are absolute.
constexpr std::uint32_t kBusMode = 0x20;
constexpr std::uint32_t kMiscMode = 0x24;
constexpr std::uint32_t kBoardControl = 0x600;
constexpr std::uint32_t kMultiplexer = 0x60C;
constexpr std::uint32_t kHdControl = 0x70C;

// The driver's chip detection: bus and misc mode := 10 must read back 10.
bool Detected(StubBoard& board, int chip) {
  const std::uint32_t base = 0x100u * chip;
  board.Bar1(base + kBusMode, 10);
  board.Bar1(base + kMiscMode, 10);
  return board.Bar1(base + kBusMode) == 10 && board.Bar1(base + kMiscMode) == 10;
}

TEST(BoardRegistersTest, OnlyFittedChipsAnswerAndAnAbsentChipReadsZero) {
  struct Case {
    BoardVariant variant;
    bool chip0;
  };
  for (const Case c : {Case{BoardVariant::OneChipSd, false}, Case{BoardVariant::TwoChipSd, true},
                       Case{BoardVariant::HdModule, true}, Case{BoardVariant::HdVariant, true}}) {
    SCOPED_TRACE(VariantName(c.variant));
    StubBoard board(BoardConfig::ForVariant(c.variant));
    EXPECT_EQ(Detected(board, 0), c.chip0);
    EXPECT_TRUE(Detected(board, 1));
  }
  StubBoard board(BoardConfig::ForVariant(BoardVariant::OneChipSd));
  board.Bar1(0x014, 0xC00);  // the ISR reads chip 0's enable and flags without checking presence
  // Chip 0's registers from 0x00 to 0x3C read 0, including the enable at 0x14 written just before,
  // so a write to an absent chip leaves no trace.
  for (std::uint32_t offset = 0; offset < 0x40; offset += 4) EXPECT_EQ(board.Bar1(offset), 0u) << offset;
  EXPECT_FALSE(board.line.Asserted());
}

TEST(BoardRegistersTest, BoardControlIsPlainReadWriteAndLogged) {
  StubBoard board(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
  EXPECT_EQ(board.Bar1(kBoardControl), 0x100u);  // chip reset line high after power-on
  board.Bar1(kBoardControl, 0xABCD1000);         // hold
  board.Bar1(kBoardControl, 0xABCD1800);         // bit 11 probe
  EXPECT_EQ(board.Bar1(kBoardControl), 0xABCD1800u);
  board.Bar1(kBoardControl, 0xABCD0000);
  EXPECT_EQ(board.board.Registers().BoardControlWrites(),
            (std::vector<std::uint32_t>{0xABCD1000, 0xABCD1800, 0xABCD0000}));
  // Bit 8 is low in all three writes, yet the count is 1: a reset comes with the change from high
  // to low, not with each low value.
  EXPECT_EQ(board.chips[0]->resets, 1);  // the first write took bit 8 low
}

TEST(BoardRegistersTest, PulsingLine8ResetsBothChipsAndOtherLinesDoNot) {
  StubBoard board(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
  // A marker in chip 0's bus mode register: it outlasts the pulse on the other lines and is gone
  // after the reset.
  board.Bar1(0x020, 10);
  // 0x3FC sets bits 2 to 9. Writing 0x100 then leaves bit 8 alone high, while 0x2FC is 0x3FC with
  // bit 8 taken out.
  board.Bar1(kBoardControl, 0x3FC);
  board.Bar1(kBoardControl, 0x100);  // PulseLowGroup: bits 2-7 and 9 low, then high
  board.Bar1(kBoardControl, 0x3FC);
  EXPECT_EQ(board.chips[0]->resets, 0);
  EXPECT_EQ(board.Bar1(0x020), 10u);
  board.Bar1(kBoardControl, 0x2FC);  // PulseLine8
  board.Bar1(kBoardControl, 0x3FC);
  EXPECT_EQ(board.chips[0]->resets, 1);
  EXPECT_EQ(board.chips[1]->resets, 1);
  EXPECT_EQ(board.Bar1(0x020), 0u);
}

TEST(BoardRegistersTest, MultiplexerReadsBackUnlessItsLatchIsBroken) {
  BoardConfig broken = BoardConfig::ForVariant(BoardVariant::TwoChipSd);
  broken.muxReadsBack = false;
  for (const bool readsBack : {true, false}) {
    StubBoard board(readsBack ? BoardConfig::ForVariant(BoardVariant::TwoChipSd) : broken);
    bool all = true;
    for (std::uint32_t value = 0; value <= 14; ++value) {
      board.Bar1(kMultiplexer, value);
      all = all && (board.Bar1(kMultiplexer) & 0xF) == value;
    }
    // One mismatch in the low four bits is enough to clear all, so the broken latch need not fail
    // for each value.
    EXPECT_EQ(all, readsBack);
    EXPECT_EQ(board.board.Registers().MultiplexerWrites().size(), 15u);
  }
}

TEST(BoardRegistersTest, RoutingRegistersReadBackWhatWasWritten) {
  StubBoard board(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
  // 0xFFFFFFFB has bit 2 clear, while a routed channel has it set: 7 is bit 2 with chip 1 in bit 1
  // and slot 1 in bit 0, and 4 is chip 0, slot 0.
  EXPECT_EQ(board.Bar1(0x604), 0xFFFFFFFBu);  // unrouted after reset
  board.Bar1(0x604, 7);
  board.Bar1(0x608, 4);
  EXPECT_EQ(board.Bar1(0x604), 7u);
  EXPECT_EQ(board.Bar1(0x608), 4u);
}

TEST(BoardRegistersTest, HdModuleIsPresentOnlyOnItsBoardAndRaisesTheSyncWhileEnabled) {
  for (const BoardVariant variant :
       {BoardVariant::TwoChipSd, BoardVariant::HdModule, BoardVariant::HdVariant}) {
    SCOPED_TRACE(VariantName(variant));
    StubBoard board(BoardConfig::ForVariant(variant));
    const bool module = variant == BoardVariant::HdModule;
    bool allPresent = true;
    for (std::uint32_t offset : {0x700u, 0x704u, 0x708u})
      allPresent = allPresent && (board.Bar1(offset) & 0xFF) != 0xFF;
    EXPECT_EQ(allPresent, module);
    EXPECT_EQ(board.Bar1(0x700) & 0xFF, module ? 0x48u : 0xFFu);

    // Render-HD configuration: both chips' 0x800 enabled, then the module enabled (bit 1 clear, bit 0 set).
    board.Write0(0x68, 0x000C0900);
    // Three gates stand between an output frame and the interrupt line: the bridge's interrupt
    // control, each chip's enable at 0x14 and the module's control bits. They are opened before
    // the frames are reported.
    for (int chip = 0; chip < 2; ++chip) board.Bar1(0x100u * chip + 0x14, 0x800);
    board.Bar1(kHdControl, board.Bar1(kHdControl) & ~2u);
    board.Bar1(kHdControl, board.Bar1(kHdControl) | 1u);
    board.board.OnOutputFrame(0);
    board.board.OnOutputFrame(1);
    // Without the module the same steps leave the flag 0, so it comes from the module and not from
    // the frame alone.
    for (int chip = 0; chip < 2; ++chip) EXPECT_EQ(board.Bar1(0x100u * chip + 0x18), module ? 0x800u : 0u);
    EXPECT_EQ(board.line.Asserted(), module);

    // The ISR acknowledges both and releases; then disable stops the sync.
    for (int chip = 0; chip < 2; ++chip) board.Bar1(0x100u * chip + 0x18, 0x800);
    board.Bar1(kHdControl, board.Bar1(kHdControl) | 2u);
    EXPECT_FALSE(board.line.Asserted());
    board.Bar1(kHdControl, board.Bar1(kHdControl) & ~3u);
    board.board.OnOutputFrame(0);
    // The flag was acknowledged above, so a nonzero value here could only come from the frame
    // reported after the module was disabled.
    EXPECT_EQ(board.Bar1(0x018), 0u);
  }
}

TEST(BoardRegistersTest, NarrowBridgeAccessesReachTheirByte) {
  StubBoard board(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
  board.Write0(0x0C, 0xC0, 1);
  EXPECT_EQ(board.Bar0(0x0C, 1), 0xC0u);
  board.Write0(0x18, 0x4A430143);
  board.Write0(0xAC, 0x0120000C);
  EXPECT_EQ(board.Bar0(0x18), 0x4A430143u);
  EXPECT_EQ(board.Bar0(0xAC), 0x0120000Cu);
  // Both channels idle: done set; a byte write at 0xA9 touches channel 1 only.
  EXPECT_EQ(board.Bar0(0xA8, 1), 0x10u);
  board.Write0(0xA9, 1, 1);
  // Little-endian order puts channel 0's 0x10 in the low byte and channel 1's 0x11 (done plus
  // enable) above it, giving 0x1110; the mask drops the upper two bytes.
  EXPECT_EQ(board.Bar0(0xA8, 4) & 0xFFFF, 0x1110u);
  EXPECT_EQ(board.Bar0(0xA9, 1), 0x11u);
  // Read-only interrupt status bits ignore writes.
  board.Write0(0x68, 0xFFFFFFFF);
  // No chip flag is raised and no chain has run, so these bits would read 1 only if the write had
  // been stored.
  EXPECT_EQ(board.Bar0(0x68) & ((1u << 15) | (1u << 21) | (1u << 22)), 0u);
}

// Counts what the board tells of its registers' own changes.
class ChangeCounter final : public hw::IRegisterChanges {
 public:
  void Changed() override { ++count; }
  std::atomic<int> count{0};
};

TEST(BoardRegistersTest, AChipsOwnChangesAreToldToTheRegisterWatcherUntilItGoes) {
  StubBoard board(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
  ChangeCounter counter;
  board.board.WatchRegisters(&counter);
  board.chips[1]->Offer(0, {0xFFFFFFF0});  // words arrive in a port
  // How many calls one change brings is left open: the test asks for at least one, then for more
  // than the snapshot.
  EXPECT_GE(counter.count, 1);
  const int told = counter.count;
  board.chips[0]->RaiseInterruptFlags(0x800);
  EXPECT_GT(counter.count, told);
  // counter is declared after board and destroyed before it, so the board must let go of the
  // pointer before the test ends.
  board.board.WatchRegisters(nullptr);
  const int before = counter.count;
  board.chips[1]->Offer(0, {1});
  EXPECT_EQ(counter.count, before);
}

}  // namespace
}  // namespace board::testing

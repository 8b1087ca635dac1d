// The bridge's DMA channels and interrupt control driven as the driver drives them.

#include <gtest/gtest.h>

#include "Platform/Board/tests/BoardTestSupport.h"

namespace board::testing {
namespace {

constexpr std::uint32_t kIntCsr = 0x68;
constexpr std::uint32_t kDmaMode[2] = {0x80, 0x94};
constexpr std::uint32_t kDmaDescriptor[2] = {0x90, 0xA4};
constexpr std::uint32_t kDmaCsr[2] = {0xA8, 0xA9};
constexpr std::uint32_t kRouting[2] = {0x604, 0x608};
constexpr std::uint32_t kStartIntCsr = 0x000C0900;
constexpr std::uint32_t kChainMode = 0x00021F43;
constexpr std::uint64_t kDescriptors = StubBoard::kMemoryBase;
constexpr std::uint64_t kBuffer = StubBoard::kMemoryBase + 0x10000;

struct Piece {
  std::uint64_t address;
  std::uint32_t count;
};

// Writes a chain as the transfer engine builds it: data descriptors, then the terminator.
void WriteChain(TestBusMemory& memory, const std::vector<Piece>& pieces, bool boardToHost) {
  const std::uint32_t direction = boardToHost ? 8 : 0;
  std::uint64_t slot = kDescriptors;
  for (const Piece& piece : pieces) {
    memory.StoreLe32(slot + 0, static_cast<std::uint32_t>(piece.address));
    memory.StoreLe32(slot + 4, 0);
    memory.StoreLe32(slot + 8, piece.count);
    memory.StoreLe32(slot + 12, static_cast<std::uint32_t>(slot + 16) | 1 | direction);
    slot += 16;
  }
  memory.StoreLe32(slot + 0, static_cast<std::uint32_t>(slot + 16));
  memory.StoreLe32(slot + 4, 0);
  memory.StoreLe32(slot + 8, 0);
  memory.StoreLe32(slot + 12, 3 | direction);
}

class BridgeDmaTest : public ::testing::Test {
 protected:
  BridgeDmaTest() : board(BoardConfig::ForVariant(BoardVariant::TwoChipSd)) {
    board.Write0(0x0C, 0xC0, 1);  // both channels big-endian
    board.Write0(kIntCsr, kStartIntCsr);
  }

  void Start(int channel, int chip, int slot, bool boardToHost, bool route = true) {
    board.Bar1(kRouting[channel], route ? 4 | chip << 1 | slot : 0xFFFFFFFB);
    board.Write0(kDmaMode[channel], kChainMode);
    board.Write0(kDmaDescriptor[channel], static_cast<std::uint32_t>(kDescriptors) | (boardToHost ? 9 : 1));
    board.Write0(kDmaCsr[channel], 3, 1);
  }
  bool Done(int channel) { return (board.Bar0(kDmaCsr[channel], 1) & 0x10) != 0; }
  bool Busy(int channel) {
    const std::uint32_t csr = board.Bar0(kDmaCsr[channel], 1);
    return (csr & 1) && !(csr & 0x10);
  }

  StubBoard board;
};

TEST_F(BridgeDmaTest, BoardToHostFillsHostMemoryInTheChosenByteOrderAndRaisesTheDoneInterrupt) {
  struct Case {
    std::uint32_t bigEnd;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {0xC0, {0xFF, 0xFF, 0xFF, 0xF0, 0x11, 0x22, 0x33, 0x44, 0xA1, 0xA2}},
      {0x00, {0xF0, 0xFF, 0xFF, 0xFF, 0x44, 0x33, 0x22, 0x11, 0xA4, 0xA3}},
  };
  for (const Case& c : cases) {
    board.Write0(0x0C, c.bigEnd, 1);
    board.chips[1]->Offer(1, {0xFFFFFFF0, 0x11223344, 0xA1A2A3A4});
    // Split inside a word: the bridge packs the bytes across descriptors. The last word's other half is
    // dropped.
    WriteChain(board.memory, {{kBuffer, 3}, {kBuffer + 3, 7}}, true);
    Start(1, 1, 1, true);
    ASSERT_TRUE(Eventually([&] { return board.line.Asserted(); }));
    EXPECT_TRUE(Done(1));
    EXPECT_EQ(board.memory.Load(kBuffer, 10), c.expected);
    EXPECT_EQ(board.chips[1]->Waiting(1), 0u);
    EXPECT_EQ(board.Bar0(kIntCsr) & (1u << 22), 1u << 22);
    EXPECT_EQ(board.Bar0(kIntCsr) & (1u << 21), 0u);

    board.Write0(kDmaCsr[1], 8, 1);  // the ISR clears the channel interrupt
    EXPECT_FALSE(board.line.Asserted());
    EXPECT_EQ(board.Bar0(kIntCsr) & (1u << 22), 0u);
    EXPECT_EQ(board.Bar0(kDmaCsr[1], 1), 0x10u);  // enable cleared, done kept
  }
}

TEST_F(BridgeDmaTest, HostToBoardPushesWordsAndPadsTheLastPartialWord) {
  board.memory.Store(kBuffer, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A});
  WriteChain(board.memory, {{kBuffer, 6}, {kBuffer + 6, 0}, {kBuffer + 6, 4}}, false);
  Start(0, 0, 0, false);
  ASSERT_TRUE(Eventually([&] { return Done(0); }));
  EXPECT_EQ(board.chips[0]->Received(0), (std::vector<std::uint32_t>{0x01020304, 0x05060708, 0x090A0000}));
  EXPECT_TRUE(Eventually([&] { return board.line.Asserted(); }));
  EXPECT_EQ(board.Bar0(kIntCsr) & (1u << 21), 1u << 21);
}

TEST_F(BridgeDmaTest, DemandModeWaitsForDataRoomAndAnOpenSlot) {
  // Board to host with an empty port: the channel stays busy until the chip has the words.
  WriteChain(board.memory, {{kBuffer, 8}}, true);
  board.chips[1]->SetOpen(0, false);
  Start(0, 1, 0, true);
  EXPECT_TRUE(Busy(0));
  board.chips[1]->Offer(0, {0x01020304, 0x05060708});
  EXPECT_TRUE(Busy(0));  // the slot is closed
  board.chips[1]->SetOpen(0, true);
  ASSERT_TRUE(Eventually([&] { return Done(0); }));
  EXPECT_EQ(board.memory.Load(kBuffer, 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  board.Write0(kDmaCsr[0], 8, 1);

  // Host to board into a port without room: it goes on as the chip consumes.
  board.chips[0]->SetRoom(1);
  WriteChain(board.memory, {{kBuffer, 8}}, false);
  Start(1, 0, 1, false);
  ASSERT_TRUE(Eventually([&] { return board.chips[0]->Received(1).size() == 1; }));
  EXPECT_TRUE(Busy(1));
  board.chips[0]->SetRoom(2);
  ASSERT_TRUE(Eventually([&] { return Done(1); }));
  EXPECT_EQ(board.chips[0]->Received(1), (std::vector<std::uint32_t>{0x01020304, 0x05060708}));
}

TEST_F(BridgeDmaTest, AbortEndsAStalledChainAndTheChannelRunsTheNextOne) {
  struct Case {
    const char* what;
    bool routed;
    bool stallFault;
  };
  const Case cases[] = {{"unrouted channel", false, false}, {"stall fault", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board.chips[1]->Offer(0, {0xAABBCCDD});
    board.memory.Store(kBuffer, {0, 0, 0, 0});
    WriteChain(board.memory, {{kBuffer, 4}}, true);
    board.board.SetDmaStall(0, c.stallFault);
    Start(0, 1, 0, true, c.routed);
    EXPECT_TRUE(Busy(0));
    // The worker's abort sequence: channel interrupt off, abort, wait for done, clear, on again.
    board.Write0(kIntCsr, board.Bar0(kIntCsr) & ~(1u << 18));
    board.Write0(kDmaCsr[0], 6, 1);
    EXPECT_TRUE(Done(0));
    EXPECT_FALSE(board.line.Asserted());
    board.Write0(kDmaCsr[0], 8, 1);
    board.Write0(kIntCsr, board.Bar0(kIntCsr) | (1u << 18));
    EXPECT_FALSE(board.line.Asserted());
    EXPECT_EQ(board.memory.Load(kBuffer, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(board.chips[1]->Waiting(0), 1u);

    board.board.SetDmaStall(0, false);
    Start(0, 1, 0, true);
    ASSERT_TRUE(Eventually([&] { return Done(0); }));
    EXPECT_EQ(board.memory.Load(kBuffer, 4), (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
    board.Write0(kDmaCsr[0], 8, 1);
  }
}

TEST_F(BridgeDmaTest, InterruptLineFollowsTheEnableBitsOfInterruptControl) {
  StubChip& chip = *board.chips[0];
  chip.WriteHostRegister(0x14, 0x400);
  chip.RaiseInterruptFlags(0x400);  // boot complete
  EXPECT_TRUE(board.line.Asserted());
  EXPECT_EQ(board.Bar0(kIntCsr), kStartIntCsr | (1u << 15));
  board.Write0(kIntCsr, board.Bar0(kIntCsr));  // the ISR writes back what it read: nothing changes
  EXPECT_TRUE(board.line.Asserted());

  board.Write0(kIntCsr, kStartIntCsr & ~(1u << 11));  // local input disabled
  EXPECT_FALSE(board.line.Asserted());
  EXPECT_EQ(board.Bar0(kIntCsr) & (1u << 15), 1u << 15);  // still active, only masked
  board.Write0(kIntCsr, kStartIntCsr);
  EXPECT_TRUE(board.line.Asserted());
  board.Bar1(0x014, 0);  // the ISR disables the chip's boot interrupt through BAR1
  EXPECT_FALSE(board.line.Asserted());
  EXPECT_EQ(board.Bar0(kIntCsr), kStartIntCsr);

  // A done channel whose interrupt is disabled sets its active bit but not the line.
  board.Write0(kIntCsr, kStartIntCsr & ~(1u << 19));
  board.chips[1]->Offer(1, {1});
  WriteChain(board.memory, {{kBuffer, 4}}, true);
  Start(1, 1, 1, true);
  ASSERT_TRUE(Eventually([&] { return Done(1); }));
  EXPECT_EQ(board.Bar0(kIntCsr) & (1u << 22), 1u << 22);
  EXPECT_FALSE(board.line.Asserted());
  board.Write0(kIntCsr, kStartIntCsr);
  EXPECT_TRUE(board.line.Asserted());
  board.Write0(kIntCsr, 0);  // PCI interrupt enable off masks everything
  EXPECT_FALSE(board.line.Asserted());
}

TEST_F(BridgeDmaTest, ADescriptorOutsideHostMemoryEndsTheChainWithoutData) {
  board.chips[1]->Offer(0, {0x12345678});
  board.Bar1(kRouting[0], 4 | 1 << 1);
  board.Write0(kDmaMode[0], kChainMode);
  board.Write0(kDmaDescriptor[0], 0x00000009);  // no host memory there
  board.Write0(kDmaCsr[0], 3, 1);
  ASSERT_TRUE(Eventually([&] { return Done(0); }));
  EXPECT_EQ(board.chips[1]->Waiting(0), 1u);
}

}  // namespace
}  // namespace board::testing

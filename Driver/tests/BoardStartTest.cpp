// Board detection at start on every board variant of the simulated board, and the boards that must fail.

#include <gtest/gtest.h>

#include "Driver/Board/BoardBringUp.h"
#include "Driver/tests/SimulatedBoard.h"

namespace tressil {
namespace {

using board::BoardConfig;
using board::BoardVariant;

// Holds one simulated board with everything a start fills in. Construction does not start it, so a
// test can change the parameters before it calls Start.
struct tStartedBoard {
  explicit tStartedBoard(const BoardConfig& config) : simulated(config), videoPath(parameters) {}
  NTSTATUS Start() {
    return BoardBringUp::Start(simulated.Window1(), parameters, control, chips, videoPath, hdModule, state);
  }

  // Must stay declared above videoPath, which is constructed from it: members are initialised in
  // declaration order, whatever the constructor's list says.
  DriverParameters parameters;
  testing::SimulatedBoard simulated;
  BoardControl control;
  CodecChip chips[2];
  VideoPath videoPath;
  HdModule hdModule;
  eBoardState state = kBoardStateNone;
};

// One row: the variant to simulate, the state its detection must give, and the parameter whose
// word must then be in the chips.
struct tVariantCase {
  BoardVariant variant;
  eBoardState state;
  eDriverParameter pll;
};

class BoardStart : public ::testing::TestWithParam<tVariantCase> {};

TEST_P(BoardStart, EveryVariantIsDetectedWithThePllWordOfItsState) {
  tStartedBoard started(BoardConfig::ForVariant(GetParam().variant));
  // Distinct words, so the test sees which value each state takes.
  started.parameters.Set(kPllSd, 0x00110001);
  started.parameters.Set(kPllSdPlus, 0x00220002);
  started.parameters.Set(kPllHd, 0x00330003);
  ASSERT_EQ(started.Start(), STATUS_SUCCESS);
  EXPECT_EQ(started.state, GetParam().state);
  // The row picks one of the three words set above. For TwoChipSd that is 0x00220002, so pllHigh
  // must read 0x22 (bits 16 to 23) and pllLow 0x02 (bits 0 to 7).
  const ULONG word = started.parameters.Get(GetParam().pll);
  for (int c = 0; c < 2; ++c) {
    tChipRegisters registers{};
    started.chips[c].ReadRegisters(registers);
    // A OneChipSd board carries chip 1 alone, so chip 0 must show zero in both registers there.
    const bool fitted = c == 1 || GetParam().variant != BoardVariant::OneChipSd;
    EXPECT_EQ(registers.pllHigh, fitted ? (word >> 16) & 0xFF : 0) << "chip " << c;
    EXPECT_EQ(registers.pllLow, fitted ? word & 0xFF : 0) << "chip " << c;
  }
  // Both HD states expect the kPllHd word, so the registers cannot tell them apart; these flags
  // do.
  EXPECT_EQ(started.videoPath.HdModulePresent(), GetParam().state == kBoardStateHdModule);
  EXPECT_EQ(started.videoPath.HdVariant(), GetParam().state == kBoardStateHdVariant);
  EXPECT_EQ(started.hdModule.Variant(), GetParam().state == kBoardStateHdVariant);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, BoardStart,
    ::testing::Values(tVariantCase{BoardVariant::OneChipSd, kBoardStateOneChip, kPllSd},
                      tVariantCase{BoardVariant::TwoChipSd, kBoardStateTwoChips, kPllSdPlus},
                      tVariantCase{BoardVariant::HdModule, kBoardStateHdModule, kPllHd},
                      tVariantCase{BoardVariant::HdVariant, kBoardStateHdVariant, kPllHd}));

// No parameter is set here, so the expected bytes come from the built-in value of the HD word.
TEST(BoardStart, DefaultPllWordsReachTheChips) {
  tStartedBoard started(BoardConfig::ForVariant(BoardVariant::HdModule));
  ASSERT_EQ(started.Start(), STATUS_SUCCESS);
  tChipRegisters registers{};
  started.chips[0].ReadRegisters(registers);
  EXPECT_EQ(registers.pllHigh, 0x08);
  EXPECT_EQ(registers.pllLow, 0x84);
}

// Each board breaks one thing in a variant that otherwise starts, and the state must still be
// kBoardStateNone afterwards.
TEST(BoardStart, FailingBoardsFailStartWithUnsuccessful) {
  BoardConfig chip0Only = BoardConfig::ForVariant(BoardVariant::TwoChipSd);
  chip0Only.chips[1].fitted = false;
  BoardConfig noRevision = BoardConfig::ForVariant(BoardVariant::TwoChipSd);
  noRevision.chips[0].faults.noRevision = true;
  noRevision.chips[1].faults.noRevision = true;
  // Chip 1 alone is enough on a OneChipSd board, but not on one with the HD module.
  BoardConfig hdWithOneChip = BoardConfig::ForVariant(BoardVariant::HdModule);
  hdWithOneChip.chips[0].fitted = false;
  BoardConfig muxBroken = BoardConfig::ForVariant(BoardVariant::TwoChipSd);
  muxBroken.muxReadsBack = false;
  for (const BoardConfig& config : {chip0Only, noRevision, hdWithOneChip, muxBroken}) {
    tStartedBoard started(config);
    EXPECT_EQ(started.Start(), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(started.state, kBoardStateNone);
  }
}

}  // namespace
}  // namespace tressil

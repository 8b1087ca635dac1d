/*
 * Checks the arithmetic on mode words and the lookups by function number: firmware kind, boot
 * code, FIFO port and multiplexer register value. It also checks how the board state follows from
 * the chips and HD flags, and which PLL parameter belongs to a state. These are plain calls on
 * values, with no board or driver running, so the tests need no set-up and no order.
 */
#include "Driver/Logic/ModeWord.h"

#include <gtest/gtest.h>

#include "Driver/Logic/BoardState.h"
#include "Driver/Logic/DriverParameters.h"

namespace tressil {
namespace {

TEST(ModeWord, NibblesOfChipsAndMultiplexer) {
  // The multiplexer sits in bits 0 to 3, chip 0 in bits 8 to 11 and chip 1 in bits 12 to 15, so 3,
  // 4 and 8 give 0x8403.
  const ULONG word = MakeModeWord(3, 4, 8);
  EXPECT_EQ(word, 0x8403u);
  EXPECT_EQ(FunctionOfChip(word, 0), 4u);
  EXPECT_EQ(FunctionOfChip(word, 1), 8u);
  EXPECT_EQ(MultiplexerOf(word), 3u);
  EXPECT_EQ(ChipCount(word), 2u);
  // The multiplexer nibble does not count as a chip: 0x200F names chip 1 alone.
  EXPECT_EQ(ChipCount(MakeModeWord(15, 0, 2)), 1u);
  // Chips 2 and 3 read the further nibbles; no other chip number reads anything.
  EXPECT_EQ(FunctionOfChip(0x00A50000, 2), 5u);
  EXPECT_EQ(FunctionOfChip(0x00A50000, 3), 0xAu);
  // Bits 24 to 27 are set in this word, yet chip 4 must read as 0.
  EXPECT_EQ(FunctionOfChip(0xFFFFFFFF, 4), 0u);
  EXPECT_FALSE(ChipNamed(0xFFFFFFFF, 7));
  EXPECT_EQ(SetFunctionOfChip(word, 1, 0), 0x0403u);
  // Writing to a chip number outside the word returns the word unchanged.
  EXPECT_EQ(SetFunctionOfChip(word, 9, 1), word);
}

TEST(ModeWord, FirmwareAndBootCodeOfEachFunction) {
  // Covers all sixteen values of a nibble. 0 and 3 are neither encoder nor decoder and expect
  // 0xFFFF.
  for (ULONG f = 0; f <= 15; ++f) {
    const bool encoder = f == 1 || (f >= 4 && f <= 7) || f == 12;
    const bool decoder = f == 2 || (f >= 8 && f <= 11) || f >= 13;
    EXPECT_EQ(IsEncoderFunction(f), encoder) << f;
    EXPECT_EQ(IsDecoderFunction(f), decoder) << f;
    EXPECT_EQ(ExpectedBootCode(f), encoder ? 0xFF82u : decoder ? 0xFFA2u : 0xFFFFu) << f;
  }
}

TEST(ModeWord, FifoPortByFunctionAndDirection) {
  // In these cases port 1 carries an encoder's output or a decoder's input. Functions 1, 2, 14 and
  // 15 also use port 0 for the other direction, and -1 means that the function has no transfer
  // that way.
  struct {
    ULONG function;
    LONG toBoard;
    LONG toHost;
  } cases[] = {{1, 0, 1},   {2, 1, 0},  {4, -1, 1}, {7, -1, 1},  {12, -1, 1}, {8, 1, -1},
               {13, 1, -1}, {14, 1, 0}, {15, 1, 0}, {0, -1, -1}, {3, -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(FifoPortFor(c.function, kDirectionHostToBoard), c.toBoard) << c.function;
    EXPECT_EQ(FifoPortFor(c.function, kDirectionBoardToHost), c.toHost) << c.function;
    EXPECT_EQ(FifoPortFor(c.function, 0), -1);
  }
}

TEST(ModeWord, MultiplexerRegisterValues) {
  EXPECT_EQ(MultiplexerRegisterValue(1), 0);
  // Multiplexers 2 and 3 share register value 1, so the register value alone cannot tell them
  // apart.
  EXPECT_EQ(MultiplexerRegisterValue(2), 1);
  EXPECT_EQ(MultiplexerRegisterValue(3), 1);
  EXPECT_EQ(MultiplexerRegisterValue(4), 8);
  EXPECT_EQ(MultiplexerRegisterValue(8), 9);
  EXPECT_EQ(MultiplexerRegisterValue(15), -1);
  EXPECT_EQ(MultiplexerRegisterValue(0), -1);
}

TEST(BoardState, DecidedFromChipsAndHdFlags) {
  EXPECT_EQ(DecideBoardState(false, true, false, false), kBoardStateOneChip);
  EXPECT_EQ(DecideBoardState(true, true, false, false), kBoardStateTwoChips);
  EXPECT_EQ(DecideBoardState(true, true, true, false), kBoardStateHdModule);
  EXPECT_EQ(DecideBoardState(true, true, false, true), kBoardStateHdVariant);
  EXPECT_EQ(DecideBoardState(true, false, false, false), kBoardStateNone);
  EXPECT_EQ(DecideBoardState(false, false, false, false), kBoardStateNone);
  // An HD flag does not make up for a chip that is not there.
  EXPECT_EQ(DecideBoardState(false, true, true, false), kBoardStateNone);
  EXPECT_EQ(DecideBoardState(false, true, false, true), kBoardStateNone);
}

TEST(DriverParameters, DefaultsAndPllValueOfEachState) {
  DriverParameters parameters;
  EXPECT_EQ(parameters.Get(kPllHd), 0x00080084u);
  EXPECT_EQ(parameters.Get(kPllSd), 0x00080003u);
  EXPECT_EQ(parameters.Get(kPllSdPlus), 0x00080003u);
  EXPECT_EQ(parameters.Get(kBreakOnEntry), 0u);
  EXPECT_STREQ(DriverParameters::Name(kPllSdPlus), "PLL_SDPLUS");
  // Compared by parameter and not by value, since the SD and SDPLUS defaults are equal. Each
  // lookup is asserted first because the variable still holds the previous answer.
  eDriverParameter which{};
  ASSERT_TRUE(DriverParameters::PllParameterOfState(1, which));
  EXPECT_EQ(which, kPllSd);
  ASSERT_TRUE(DriverParameters::PllParameterOfState(2, which));
  EXPECT_EQ(which, kPllSdPlus);
  ASSERT_TRUE(DriverParameters::PllParameterOfState(3, which));
  EXPECT_EQ(which, kPllHd);
  ASSERT_TRUE(DriverParameters::PllParameterOfState(4, which));
  EXPECT_EQ(which, kPllHd);
  EXPECT_FALSE(DriverParameters::PllParameterOfState(0, which));
}

}  // namespace
}  // namespace tressil

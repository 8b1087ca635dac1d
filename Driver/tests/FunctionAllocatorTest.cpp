/*
 * Checks how an allocator hands a board's two chips to functions and which multiplexer setting
 * goes with them. A claim returns a mode word, which the caller later gives back to release the
 * chip, and a multiplexer register value. The allocator's board mode word carries the state from
 * one call to the next, so the order of claims decides the chip and the multiplexer in each test.
 */
#include "Driver/Logic/FunctionAllocator.h"

#include <gtest/gtest.h>

#include "Driver/Logic/ModeWord.h"

namespace tressil {
namespace {

// The first capture gets chip 0 with multiplexer 3 (0x0403), the second chip 1 with multiplexer 1
// (0x5001). With both chips taken, a render is refused, and the refusal must leave the board word
// as it was.
TEST(FunctionAllocator, TwoCapturesThenRenderIsBusy) {
  FunctionAllocator allocator;
  tClaimResult first = allocator.Claim(kFunctionCaptureNtsc);
  EXPECT_EQ(first.modeWord, static_cast<LONG>(MakeModeWord(3, 4, 0)));
  EXPECT_EQ(first.multiplexerRegister, 1);
  tClaimResult second = allocator.Claim(kFunctionCapturePal);
  EXPECT_EQ(second.modeWord, static_cast<LONG>(MakeModeWord(1, 0, 5)));
  EXPECT_EQ(second.multiplexerRegister, 0);
  const ULONG before = allocator.BoardModeWord();
  EXPECT_EQ(allocator.Claim(kFunctionRenderNtsc).modeWord, kClaimBusy);
  EXPECT_EQ(allocator.BoardModeWord(), before);
}

TEST(FunctionAllocator, RenderThenCaptureSharesMultiplexer2) {
  FunctionAllocator allocator;
  tClaimResult render = allocator.Claim(kFunctionRenderPal);
  EXPECT_EQ(render.modeWord, static_cast<LONG>(MakeModeWord(2, 0, 9)));
  EXPECT_EQ(render.multiplexerRegister, 1);
  tClaimResult capture = allocator.Claim(kFunctionCaptureNtsc);
  EXPECT_EQ(capture.modeWord, static_cast<LONG>(MakeModeWord(2, 4, 0)));
  // The capture joins the render's multiplexer 2 instead of the 3 it gets on an idle board, so the
  // running render keeps its setting.
  EXPECT_EQ(capture.multiplexerRegister, 1);
  // Releasing the chip-1 render while chip 0 captures sets multiplexer 3 and pulses lines 4 and 6.
  tReleaseResult release = allocator.Release(static_cast<ULONG>(render.modeWord));
  EXPECT_EQ(release.multiplexerRegister, 1);
  EXPECT_TRUE(release.pulseLines46);
  EXPECT_FALSE(release.pulseLines56);
  EXPECT_EQ(MultiplexerOf(allocator.BoardModeWord()), 3u);
  // The capture's word still says multiplexer 2 although the board has moved to 3 since. Releasing
  // with the word as claimed must still bring the board back to idle.
  tReleaseResult captureRelease = allocator.Release(static_cast<ULONG>(capture.modeWord));
  EXPECT_TRUE(captureRelease.pulseLines56);
  EXPECT_EQ(allocator.BoardModeWord(), kIdleBoardModeWord);
}

TEST(FunctionAllocator, CodecFunctionsTakeChip1ThenChip0AndLeaveTheMultiplexer) {
  FunctionAllocator allocator;
  tClaimResult a = allocator.Claim(kFunctionEncodeRaw);
  EXPECT_EQ(a.modeWord, static_cast<LONG>(MakeModeWord(15, 0, 1)));
  // -1 means no register value: codec functions use multiplexer 15, which has none.
  EXPECT_EQ(a.multiplexerRegister, -1);
  tClaimResult b = allocator.Claim(kFunctionDecodeSd);
  EXPECT_EQ(b.modeWord, static_cast<LONG>(MakeModeWord(15, 2, 0)));
  EXPECT_EQ(allocator.Claim(kFunctionEncodeRaw).modeWord, kClaimBusy);
  EXPECT_EQ(MultiplexerOf(allocator.BoardModeWord()), 15u);
}

TEST(FunctionAllocator, TwoChipFunctionsNeedAnHdBoardAndExcludeEverythingElse) {
  for (ULONG f : {6u, 7u, 10u, 11u, 12u, 13u, 14u, 15u}) {
    FunctionAllocator sd;
    EXPECT_EQ(sd.Claim(f).modeWord, kClaimBusy) << f;
    EXPECT_FALSE(sd.RenderHd()) << f;
    EXPECT_EQ(sd.BoardModeWord(), kIdleBoardModeWord);

    FunctionAllocator hd;
    hd.SetHdCapable(true);
    tClaimResult claim = hd.Claim(f);
    // Function 6 gives 0x6604 and register value 8, function 13 gives 0xDD08 and 9. Both chip
    // nibbles hold the same function.
    const ULONG mux = IsEncoderFunction(f) ? 4 : 8;
    EXPECT_EQ(claim.modeWord, static_cast<LONG>(MakeModeWord(mux, f, f))) << f;
    EXPECT_EQ(claim.multiplexerRegister, MultiplexerRegisterValue(mux));
    EXPECT_EQ(hd.RenderHd(), f == 10 || f == 11 || f == 13) << f;
    // The list ends with f itself, so a second claim of the running function is refused too.
    for (ULONG other : {1u, 2u, 4u, 5u, 8u, 9u, f}) EXPECT_EQ(hd.Claim(other).modeWord, kClaimBusy) << f;
    hd.Release(static_cast<ULONG>(claim.modeWord));
    EXPECT_EQ(hd.BoardModeWord(), kIdleBoardModeWord);
    EXPECT_FALSE(hd.RenderHd());
  }
}

TEST(FunctionAllocator, RefusedHdRenderLeavesNoRenderHdFlag) {
  FunctionAllocator allocator;
  allocator.SetHdCapable(true);
  // Raw encoding holds one chip, so the refusal below comes from the occupied chip and not from
  // the board's capability.
  ASSERT_GE(allocator.Claim(kFunctionEncodeRaw).modeWord, 0);
  EXPECT_EQ(allocator.Claim(kFunctionRender1080).modeWord, kClaimBusy);
  EXPECT_FALSE(allocator.RenderHd());
  // Nor on a board that cannot serve two-chip functions at all.
  FunctionAllocator sd;
  EXPECT_EQ(sd.Claim(kFunctionRenderTwoChip).modeWord, kClaimBusy);
  EXPECT_FALSE(sd.RenderHd());
}

TEST(FunctionAllocator, IdleNoneAndUnknownFunctionsAreBusy) {
  FunctionAllocator allocator;
  allocator.SetHdCapable(true);
  // 16 is the first number that no longer fits a function nibble; cut to four bits it would read
  // as 0.
  for (ULONG f : {0u, 3u, 16u, 0xFFFFFFFFu}) EXPECT_EQ(allocator.Claim(f).modeWord, kClaimBusy) << f;
  EXPECT_EQ(allocator.BoardModeWord(), kIdleBoardModeWord);
}

}  // namespace
}  // namespace tressil

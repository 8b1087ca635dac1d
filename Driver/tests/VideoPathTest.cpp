// The video path on the simulated board: the I2C sequences as the devices log them, the fallbacks to the
// alternative addresses, the retries, the claims of every function code and the multiplexer register.

#include <gtest/gtest.h>

#include "Driver/Board/BoardBringUp.h"
#include "Driver/Logic/ModeWord.h"
#include "Driver/Logic/VideoChipTables.h"
#include "Driver/tests/SimulatedBoard.h"

namespace tressil {
namespace {

using board::BoardConfig;
using board::BoardVariant;
using board::I2cAccess;

// Puts a table into the form of a device's log by adding the device address to each step. A read
// step carries the table's value here, not the one the device returns, so sequences with reads
// must go through Writes on both sides before they are compared.
std::vector<I2cAccess> Expected(UCHAR device, const I2cSequence& sequence) {
  std::vector<I2cAccess> accesses;
  for (const tI2cStep& step : sequence) accesses.push_back({device, step.reg, step.value, step.read});
  return accesses;
}

// Writes only (reads log the value read, which the tables do not fix).
std::vector<I2cAccess> Writes(const std::vector<I2cAccess>& log) {
  std::vector<I2cAccess> writes;
  for (const I2cAccess& access : log) {
    if (!access.read) writes.push_back(access);
  }
  return writes;
}

// The first list is taken by value, so the append works on a copy and the caller's log stays as it
// was.
std::vector<I2cAccess> Cat(std::vector<I2cAccess> a, const std::vector<I2cAccess>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Fixture with a video path on a simulated board; a test calls Start before it uses either. The
// members' order matters: parameters_ and control_ are built before videoPath_, which works with
// them, and outlive it. Tests change parameters_ after construction and expect the next Configure
// to follow.
class VideoPathOnBoard : public ::testing::Test {
 protected:
  // Can be called again within a test to change to another board. The logs are cleared last
  // because Initialize itself talks to devices over I2C, as the detection of the HD variant shows;
  // the tests' logs then hold only what they caused. A failed ASSERT here leaves this helper, not
  // the calling test.
  void Start(const BoardConfig& config) {
    simulated_ = std::make_unique<testing::SimulatedBoard>(config);
    ASSERT_EQ(control_.Initialize(simulated_->Window1()), STATUS_SUCCESS);
    ASSERT_EQ(videoPath_.Initialize(simulated_->Window1(), &control_), STATUS_SUCCESS);
    simulated_->ClearI2cLogs();
  }
  std::vector<I2cAccess> Log(UCHAR device) { return simulated_->I2cLogOf(device); }
  ULONG MultiplexerRegister() { return simulated_->Board().Registers().Multiplexer() & 0xF; }

  DriverParameters parameters_;
  std::unique_ptr<testing::SimulatedBoard> simulated_;
  BoardControl control_;
  VideoPath videoPath_{parameters_};
};

TEST_F(VideoPathOnBoard, DecoderSequenceForEveryInputInTableOrder) {
  Start(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
  for (ULONG function : {kFunctionCaptureNtsc, kFunctionCapturePal}) {
    const bool pal = function == kFunctionCapturePal;
    for (ULONG input = 0; input < 4; ++input) {
      parameters_.Set(kVideoInMode, input);
      simulated_->ClearI2cLogs();
      ASSERT_TRUE(videoPath_.Configure(function));
      // The decoder is probed with a write to register 0x00 before the table runs, so that write
      // shows up as one extra entry. For NTSC with input 0 the log starts with 0x58 in register
      // 0x00 twice: once from the probe, once as the first of the 31 setup steps.
      const auto probe = std::vector<I2cAccess>{{0x88, 0x00, VideoChipTables::DecoderProbeValue(pal), false}};
      const auto setup =
          Expected(0x88, VideoChipTables::DecoderSetup(*VideoChipTables::DecoderSelection(pal, input)));
      EXPECT_EQ(Log(0x88), Cat(probe, setup)) << function << " input " << input;
      // The alternative address is left alone as long as the main decoder answers.
      EXPECT_TRUE(Log(0x40).empty());
    }
  }
}

TEST_F(VideoPathOnBoard, BadInputModeFailsAfterOneRetry) {
  Start(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
  parameters_.Set(kVideoInMode, 4);
  // A pulse is two board control writes, lines low and then high, hence the + 2 below. Input 4 has
  // no selection, so the decoder answers its probe but the setup never starts.
  const size_t pulsesBefore = simulated_->Board().Registers().BoardControlWrites().size();
  EXPECT_FALSE(videoPath_.Configure(kFunctionCaptureNtsc));
  // Two probes, nothing else; the retry came after a pulse of lines 5 and 6.
  EXPECT_EQ(Log(0x88), (std::vector<I2cAccess>{{0x88, 0x00, 0x58, false}, {0x88, 0x00, 0x58, false}}));
  EXPECT_EQ(simulated_->Board().Registers().BoardControlWrites().size(), pulsesBefore + 2);
}

TEST_F(VideoPathOnBoard, AlternativeDecoderTakesOverEvenForAnUnknownInput) {
  BoardConfig config = BoardConfig::ForVariant(BoardVariant::TwoChipSd);
  config.decoderAddress = 0x40;
  Start(config);
  parameters_.Set(kVideoInMode, 2);
  ASSERT_TRUE(videoPath_.Configure(kFunctionCapturePal));
  // A device that does not answer logs nothing, so the attempts at 0x88 leave no trace. The log at
  // 0x40 holds the table alone, with no probe entry before it.
  EXPECT_TRUE(Log(0x88).empty());
  EXPECT_EQ(Log(0x40), Expected(0x40, VideoChipTables::AltDecoderSetup(0x02)));
  simulated_->ClearI2cLogs();
  // Input 9 has no selection either, yet this decoder is set up with the 24 steps that remain,
  // where the main decoder would fail the configuration.
  parameters_.Set(kVideoInMode, 9);
  EXPECT_TRUE(videoPath_.Configure(kFunctionCaptureNtsc));
  EXPECT_EQ(Log(0x40), Expected(0x40, VideoChipTables::AltDecoderSetup(std::nullopt)));
}

TEST_F(VideoPathOnBoard, EncoderSequenceAndItsAlternativeAddress) {
  Start(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
  // Output 3 has no selection, and the encoder still configures: outputs 0 to 2 log the probe and
  // 8 steps, output 3 the probe and 7.
  for (ULONG output : {0u, 1u, 2u, 3u}) {
    parameters_.Set(kVideoOutMode, output);
    simulated_->ClearI2cLogs();
    ASSERT_TRUE(videoPath_.Configure(kFunctionRenderPal));
    const auto probe = std::vector<I2cAccess>{{0x54, 0x00, 0xFE, false}};
    EXPECT_EQ(Log(0x54), Cat(probe, Expected(0x54, VideoChipTables::EncoderSetup(
                                                       true, VideoChipTables::EncoderSelection(output)))))
        << output;
  }
  // The second board has its encoder at the other address. Unlike the decoders, both encoder
  // addresses get the same probe and the same table.
  BoardConfig config = BoardConfig::ForVariant(BoardVariant::OneChipSd);
  config.encoderAddress = 0xD4;
  Start(config);
  parameters_.Set(kVideoOutMode, 3);
  ASSERT_TRUE(videoPath_.Configure(kFunctionRenderNtsc));
  EXPECT_TRUE(Log(0x54).empty());
  const auto probe = std::vector<I2cAccess>{{0xD4, 0x00, 0xFE, false}};
  EXPECT_EQ(Log(0xD4), Cat(probe, Expected(0xD4, VideoChipTables::EncoderSetup(false, std::nullopt))));
}

TEST_F(VideoPathOnBoard, SilentVideoChipsFailTheConfiguration) {
  BoardConfig config = BoardConfig::ForVariant(BoardVariant::TwoChipSd);
  // Both encoder addresses must be silent; with one of them answering, the fallback would let the
  // configuration succeed.
  config.silentI2cDevices = {0x54, 0xD4};
  Start(config);
  EXPECT_FALSE(videoPath_.Configure(kFunctionRenderNtsc));
  EXPECT_TRUE(Log(0x54).empty());
}

TEST_F(VideoPathOnBoard, HdVariantProgramsItsInputAndOutputDevices) {
  Start(BoardConfig::ForVariant(BoardVariant::HdVariant));
  for (ULONG function :
       {kFunctionCaptureNtsc, kFunctionCapturePal, kFunctionCapture1080, kFunctionCapture720}) {
    simulated_->ClearI2cLogs();
    ASSERT_TRUE(videoPath_.Configure(function)) << function;
    const std::vector<I2cAccess> log = Log(0x98);
    // The size covers the reads that the next comparison drops: 5 reads and 83 writes of the
    // common table plus 4 window steps make 92 entries, with no probe before them.
    EXPECT_EQ(log.size(), 5u + 83u + 4u);
    EXPECT_EQ(Writes(log), Writes(Cat(Expected(0x98, VideoChipTables::HdInputCommon()),
                                      Expected(0x98, VideoChipTables::HdInputWindow(function)))));
    EXPECT_TRUE(Log(0x88).empty());
  }
  for (ULONG function : {kFunctionRenderNtsc, kFunctionRenderPal, kFunctionRender1080, kFunctionRender720,
                         kFunctionDecode1080}) {
    simulated_->ClearI2cLogs();
    ASSERT_TRUE(videoPath_.Configure(function)) << function;
    const std::vector<I2cAccess> log = Log(0x72);
    EXPECT_EQ(Writes(log), Writes(Cat(Expected(0x72, VideoChipTables::HdOutputCommon()),
                                      Expected(0x72, VideoChipTables::HdOutputAdditions(function)))));
    // Guards the index below. Entry 1 is the common table's single read, which follows the first
    // write.
    ASSERT_GE(log.size(), 2u);
    EXPECT_TRUE(log[1].read);
    EXPECT_TRUE(Log(0x54).empty());
    EXPECT_TRUE(Log(0xD4).empty());
  }
  simulated_->ClearI2cLogs();
  videoPath_.ReadHdVariantStatus();
  std::vector<UCHAR> registers;
  // Only the register numbers are compared, since the values read come from the device. Their
  // order counts.
  for (const I2cAccess& access : Log(0x72)) registers.push_back(access.reg);
  EXPECT_EQ(registers, (std::vector<UCHAR>{0x3C, 0x3D, 0x3E, 0x42, 0xC6, 0x9E, 0x41}));
}

TEST_F(VideoPathOnBoard, FunctionsWithoutVideoChipsAndInvalidFunctions) {
  Start(BoardConfig::ForVariant(BoardVariant::HdModule));
  // These functions succeed without any I2C traffic on this board. Function 0 is accepted here
  // although Claim refuses it; 3 is refused although it lies inside the range, and 16 lies past
  // it.
  for (ULONG function : {0u, 1u, 2u, 6u, 7u, 10u, 11u, 12u, 13u, 14u, 15u}) {
    EXPECT_TRUE(videoPath_.Configure(function)) << function;
  }
  EXPECT_FALSE(videoPath_.Configure(3));
  EXPECT_FALSE(videoPath_.Configure(16));
  for (UCHAR device : {0x88, 0x40, 0x54, 0xD4, 0x98, 0x72}) EXPECT_TRUE(Log(device).empty());
}

// Runs each function from an idle board through claim, refused rivals and release. A row gives the
// expected mode word's three parts and the multiplexer register: function 4 yields MakeModeWord(3,
// 4, 0) with register 1, so it holds chip 0 and leaves chip 1 free.
TEST_F(VideoPathOnBoard, EveryFunctionClaimsItsChipsAndABusyChipIsRefused) {
  struct {
    ULONG function;
    ULONG mux;
    ULONG chip0, chip1;
    LONG muxRegister;  // -1: left as it was
  } cases[] = {{1, 15, 0, 1, -1},  {2, 15, 0, 2, -1},  {4, 3, 4, 0, 1},    {5, 3, 5, 0, 1},
               {6, 4, 6, 6, 8},    {7, 4, 7, 7, 8},    {8, 2, 0, 8, 1},    {9, 2, 0, 9, 1},
               {10, 8, 10, 10, 9}, {11, 8, 11, 11, 9}, {12, 4, 12, 12, 8}, {13, 8, 13, 13, 9},
               {14, 8, 14, 14, 9}, {15, 8, 15, 15, 9}};
  Start(BoardConfig::ForVariant(BoardVariant::HdModule));
  for (const auto& c : cases) {
    // Functions 1 and 2 must leave the register as the row before set it, so it is read before the
    // claim.
    const ULONG muxBefore = MultiplexerRegister();
    const LONG word = videoPath_.Claim(c.function);
    ASSERT_EQ(word, static_cast<LONG>(MakeModeWord(c.mux, c.chip0, c.chip1))) << c.function;
    EXPECT_EQ(MultiplexerRegister(), c.muxRegister < 0 ? muxBefore : static_cast<ULONG>(c.muxRegister));
    EXPECT_EQ(videoPath_.RenderHd(), c.function == 10 || c.function == 11 || c.function == 13);
    // Every function that needs a chip it holds is refused, and a refusal changes nothing.
    const ULONG held = videoPath_.BoardModeWord();
    // The first list needs both chips, so one busy chip is enough to refuse it. Functions 8 and 9
    // need chip 1. Functions 1, 2, 4 and 5 are expected to fail only when both chips are held:
    // after function 4, for instance, just the first list is tried.
    std::vector<ULONG> refused = {6, 7, 10, 11, 12, 13, 14, 15};
    if (c.chip1 != 0) refused.insert(refused.end(), {8, 9});
    if (c.chip0 != 0 && c.chip1 != 0) refused.insert(refused.end(), {1, 2, 4, 5});
    for (ULONG other : refused) {
      // As a LONG this status is negative, which is how a claimant tells a refusal from a mode
      // word.
      EXPECT_EQ(videoPath_.Claim(other), static_cast<LONG>(0xC000009A)) << c.function << " then " << other;
    }
    EXPECT_EQ(videoPath_.BoardModeWord(), held);
    videoPath_.Release(static_cast<ULONG>(word));
    // Release must bring back the idle word, or the next row's claim would meet a busy chip.
    EXPECT_EQ(videoPath_.BoardModeWord(), kIdleBoardModeWord);
  }
  // The board is idle here, so these two are refused for their codes and not for a busy chip.
  EXPECT_EQ(videoPath_.Claim(3), static_cast<LONG>(0xC000009A));
  EXPECT_EQ(videoPath_.Claim(0), static_cast<LONG>(0xC000009A));
}

TEST_F(VideoPathOnBoard, SharedBoardClaimsAndReleasesSetTheMultiplexer) {
  Start(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
  const LONG capture0 = videoPath_.Claim(kFunctionCaptureNtsc);
  EXPECT_EQ(capture0, static_cast<LONG>(MakeModeWord(3, 4, 0)));
  EXPECT_EQ(MultiplexerRegister(), 1u);
  // Chip 0 is taken, so the second capture moves to chip 1 and its word carries multiplexer 1
  // instead of 3.
  const LONG capture1 = videoPath_.Claim(kFunctionCapturePal);
  EXPECT_EQ(capture1, static_cast<LONG>(MakeModeWord(1, 0, 5)));
  EXPECT_EQ(MultiplexerRegister(), 0u);
  EXPECT_EQ(videoPath_.Claim(kFunctionRenderNtsc), static_cast<LONG>(0xC000009A));
  // No two-chip function on a standard-definition board.
  videoPath_.Release(static_cast<ULONG>(capture0));
  videoPath_.Release(static_cast<ULONG>(capture1));
  // Both chips are free again, so the refusal comes from the kind of board.
  for (ULONG f : {6u, 7u, 10u, 11u, 12u, 13u, 14u, 15u})
    EXPECT_EQ(videoPath_.Claim(f), static_cast<LONG>(0xC000009A));
  EXPECT_FALSE(videoPath_.RenderHd());

  const LONG render = videoPath_.Claim(kFunctionRenderNtsc);
  EXPECT_EQ(render, static_cast<LONG>(MakeModeWord(2, 0, 8)));
  // With a render on chip 1 the capture gets multiplexer 2, not the 3 it had when it was alone.
  const LONG capture = videoPath_.Claim(kFunctionCaptureNtsc);
  EXPECT_EQ(capture, static_cast<LONG>(MakeModeWord(2, 4, 0)));
  const size_t writesBefore = simulated_->Board().Registers().BoardControlWrites().size();
  // Releasing the render leaves the capture alone, so the multiplexer goes from 2 back to 3 while
  // chip 0 stays claimed. The change comes with one pulse, seen as two board control writes; mask
  // 0x50 is bits 4 and 6.
  videoPath_.Release(static_cast<ULONG>(render));
  EXPECT_EQ(MultiplexerOf(videoPath_.BoardModeWord()), 3u);
  EXPECT_EQ(MultiplexerRegister(), 1u);
  const std::vector<std::uint32_t> writes = simulated_->Board().Registers().BoardControlWrites();
  ASSERT_EQ(writes.size(), writesBefore + 2);
  EXPECT_EQ(writes[writesBefore] & 0x50, 0u);  // lines 4 and 6 low
  EXPECT_EQ(writes[writesBefore + 1] & 0x50, 0x50u);
}

TEST_F(VideoPathOnBoard, RefusedHdRenderLeavesNoRenderHdFlag) {
  Start(BoardConfig::ForVariant(BoardVariant::HdModule));
  const LONG encode = videoPath_.Claim(kFunctionEncodeRaw);
  ASSERT_GE(encode, 0);
  // A granted claim of this function would set the flag; a refused one must leave it clear, since
  // the encode still owns the board.
  EXPECT_EQ(videoPath_.Claim(kFunctionRender1080), static_cast<LONG>(0xC000009A));
  EXPECT_FALSE(videoPath_.RenderHd());
}

// The variant is settled during Initialize, as nothing is configured here. A missing answer is no
// error: Start still expects success, and the board does not pass for one with the HD module
// either.
TEST_F(VideoPathOnBoard, HdVariantIsDetectedOverI2c) {
  BoardConfig config = BoardConfig::ForVariant(BoardVariant::HdVariant);
  config.silentI2cDevices = {0x98};
  // Without an answer from the input device the board is not taken for the HD variant.
  Start(config);
  EXPECT_FALSE(videoPath_.HdVariant());
  EXPECT_FALSE(videoPath_.HdModulePresent());
}

}  // namespace
}  // namespace tressil

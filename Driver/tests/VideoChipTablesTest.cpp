/*
 * Checks the video chips' register tables as plain data, with no board behind them. Selection
 * lookups are compared with literal bytes for each valid mode and must come back empty just past
 * the range. The setup sequences are pinned by their step counts and by chosen steps, mainly the
 * first and last. The video path test replays the same tables against a simulated board, so a
 * wrong table entry is easier to find here.
 */
#include "Driver/Logic/VideoChipTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tressil {
namespace {

// Reads are what remains: size() minus this count. For the HD input table that is 88 - 83 = 5.
size_t Writes(const I2cSequence& s) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](const tI2cStep& step) { return !step.read; }));
}

TEST(VideoChipTables, InputSelections) {
  const UCHAR ntsc[] = {0x58, 0x50, 0x52, 0x55};
  const UCHAR pal[] = {0x88, 0x80, 0x82, 0x85};
  const UCHAR alt[] = {0x08, 0x00, 0x02, 0x05};
  for (ULONG mode = 0; mode < 4; ++mode) {
    EXPECT_EQ(VideoChipTables::DecoderSelection(false, mode), ntsc[mode]);
    EXPECT_EQ(VideoChipTables::DecoderSelection(true, mode), pal[mode]);
    EXPECT_EQ(VideoChipTables::AltDecoderSelection(mode), alt[mode]);
  }
  // An empty optional, not a zero byte, marks an unknown mode: AltDecoderSelection(1) is 0x00 and
  // still counts as a selection, so a caller must test for presence and not for the value.
  EXPECT_FALSE(VideoChipTables::DecoderSelection(false, 4));
  EXPECT_FALSE(VideoChipTables::AltDecoderSelection(4));
  EXPECT_EQ(VideoChipTables::EncoderSelection(0), 0x40);
  EXPECT_EQ(VideoChipTables::EncoderSelection(1), 0x40);
  EXPECT_EQ(VideoChipTables::EncoderSelection(2), 0x42);
  EXPECT_FALSE(VideoChipTables::EncoderSelection(3));
}

TEST(VideoChipTables, SequenceLengthsAndEnds) {
  const I2cSequence decoder = VideoChipTables::DecoderSetup(0x58);
  EXPECT_EQ(decoder.size(), 31u);
  EXPECT_EQ(decoder.front(), (tI2cStep{false, 0x00, 0x58}));
  EXPECT_EQ(decoder.back(), (tI2cStep{false, 0xF2, 0x80}));
  EXPECT_EQ(VideoChipTables::AltDecoderSetup(0x08).size(), 25u);
  // Without a selection the sequence is one step shorter; no zero is written in its place.
  EXPECT_EQ(VideoChipTables::AltDecoderSetup(std::nullopt).size(), 24u);
  EXPECT_EQ(VideoChipTables::AltDecoderSetup(0x08).back(), (tI2cStep{false, 0x0E, 0x05}));
  const I2cSequence pal = VideoChipTables::EncoderSetup(true, 0x42);
  EXPECT_EQ(pal.size(), 8u);
  EXPECT_EQ(pal[0], (tI2cStep{false, 0x40, 0x11}));
  EXPECT_EQ(pal[1], (tI2cStep{false, 0x42, 0x42}));
  EXPECT_EQ(pal[7], (tI2cStep{false, 0x4F, 0x2A}));
  // Here the dropped step is the one for register 0x42, so 8 steps become 7.
  const I2cSequence noOutput = VideoChipTables::EncoderSetup(false, std::nullopt);
  EXPECT_EQ(noOutput.size(), 7u);
  EXPECT_TRUE(
      std::none_of(noOutput.begin(), noOutput.end(), [](const tI2cStep& s) { return s.reg == 0x42; }));

  const I2cSequence input = VideoChipTables::HdInputCommon();
  EXPECT_EQ(input.size() - Writes(input), 5u);
  EXPECT_EQ(Writes(input), 83u);
  EXPECT_EQ(input.back(), (tI2cStep{false, 0x59, 0x20}));
  for (ULONG f = 4; f <= 7; ++f) EXPECT_EQ(VideoChipTables::HdInputWindow(f).size(), 4u);
  EXPECT_EQ(VideoChipTables::HdInputWindow(6)[0], (tI2cStep{false, 0x2A, 0x07}));

  const I2cSequence output = VideoChipTables::HdOutputCommon();
  EXPECT_EQ(output.size() - Writes(output), 1u);
  EXPECT_EQ(Writes(output), 181u);
  EXPECT_EQ(output[0], (tI2cStep{false, 0x41, 0x00}));
  EXPECT_EQ(output[1], (tI2cStep{true, 0x00, 0x00}));
  EXPECT_EQ(output.back(), (tI2cStep{false, 0xCC, 0x02}));
  // The additions depend on the function: 10 and 15 get 5 steps, 8 and 9 get 16, and 11 runs on
  // the common table alone.
  EXPECT_EQ(VideoChipTables::HdOutputAdditions(10).size(), 5u);
  EXPECT_EQ(VideoChipTables::HdOutputAdditions(15).size(), 5u);
  EXPECT_EQ(VideoChipTables::HdOutputAdditions(8).size(), 16u);
  EXPECT_EQ(VideoChipTables::HdOutputAdditions(9).size(), 16u);
  EXPECT_TRUE(VideoChipTables::HdOutputAdditions(11).empty());
  EXPECT_EQ(VideoChipTables::HdOutputStopReads().size(), 7u);
}

}  // namespace
}  // namespace tressil

/*
 * Fixes the bytes of the default encoder record and the limits that CheckEncoderParameters
 * applies, and checks which capture half takes which video mode. The table-driven encoder tests
 * start each case from DefaultEncoderParms, which passes the check, and change one field, so the
 * outcome belongs to that field. Writing by byte offset also ties the check to the record layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Include/EncoderParms.h"

namespace {

std::vector<BYTE> BytesOf(const tZtcKelEncoderType2Parms& parms) {
  // The record is packed to 240 bytes without padding, so every copied byte belongs to a member
  // and can be compared.
  std::vector<BYTE> bytes(sizeof parms);
  std::memcpy(bytes.data(), &parms, sizeof parms);
  return bytes;
}

}  // namespace

TEST(EncoderParms, DefaultRecordHasItsDocumentedBytes) {
  const std::vector<BYTE> bytes = BytesOf(DefaultEncoderParms());
  // Bytes 8 to 11 are the rate word 0x01008000, low byte first: target 32768 is 0x008000, and mode
  // 1 is the high byte.
  const std::vector<BYTE> head = {0x00, 0x01, 0x05, 0x03, 0x01, 0x00, 0x00, 0x00,
                                  0x00, 0x80, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 16), head);
  // Step sizes are little-endian 16-bit words from offset 16: 28440 = 0x6F18, the last 30386 = 0x76B2.
  EXPECT_EQ(bytes[16], 0x18);
  EXPECT_EQ(bytes[17], 0x6F);
  // The last of the 19 step sizes is at 16 + 18 x 2 = 52.
  EXPECT_EQ(bytes[52], 0xB2);
  EXPECT_EQ(bytes[53], 0x76);
  // Everything from the load flag at 54 onwards is zero because the default record is
  // value-initialized and sets none of these members.
  for (std::size_t i = 54; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << "offset " << i;
  EXPECT_TRUE(CheckEncoderParameters(DefaultEncoderParms()));
  EXPECT_EQ(DefaultEncoderParms(VIDEOMODE_CUSTOM).videoMode, 4);
}

TEST(EncoderParms, RateModeFieldIsHighByteOfRateWord) {
  tZtcKelEncoderType2Parms parms = DefaultEncoderParms();
  BYTE* raw = reinterpret_cast<BYTE*>(&parms);
  // Offset 11 is the top byte of the little-endian word at 8, so the mode changes from 1 to 4 and
  // the target below it stays 32768.
  raw[11] = RATEMODE_ML_QUALITY;
  EXPECT_EQ(RateMode(parms), RATEMODE_ML_QUALITY);
  EXPECT_EQ(RateTarget(parms), 32768u);
}

TEST(EncoderParms, CheckAppliesEachFieldRule) {
  struct Case {
    const char* what;
    int offset;
    BYTE value;
    bool passes;
  };
  // Mode 0 passes with the default target 32768 because that mode has no target range. The format
  // cases show the mask at work: 0x09 & 7 is 1 (J2C) and 0xF2 & 7 is 2 (JP2), so header and marker
  // bits do not affect the result.
  const Case cases[] = {
      {"precision 2", 1, 2, true},
      {"precision 3", 1, 3, false},
      {"0 levels", 2, 0, true},
      {"6 levels", 2, 6, true},
      {"7 levels", 2, 7, false},
      {"chroma/luma 2", 3, 2, false},
      {"code block 3", 4, 3, true},
      {"code block 4", 4, 4, false},
      {"kernel 2", 5, 2, true},
      {"kernel 3", 5, 3, false},
      {"stall 1", 6, 1, false},
      {"attributes 1", 7, 1, false},
      {"rate mode 5", 11, 5, false},
      {"rate mode 0", 11, 0, true},
      {"progression 4", 12, 4, true},
      {"progression 5", 12, 5, false},
      {"raw stream", 15, 0x00, false},
      {"JP2", 15, 0x02, true},
      {"stream format 3", 15, 0x03, false},
      {"J2C without header", 15, 0x09, true},
      {"JP2 with all markers", 15, 0xF2, true},
  };
  for (const Case& c : cases) {
    tZtcKelEncoderType2Parms parms = DefaultEncoderParms();
    reinterpret_cast<BYTE*>(&parms)[c.offset] = c.value;
    EXPECT_EQ(CheckEncoderParameters(parms), c.passes) << c.what;
  }
}

TEST(EncoderParms, CheckBoundsRateTargetByMode) {
  // Both ends of a range are tested with their outer neighbours: 256 and 2560 pass, 255 and 2561
  // fail. 0xFFFFFF is the largest target that fits the 24 bits; MakeRateWord would cut a larger
  // one.
  const struct {
    BYTE mode;
    DWORD target;
    bool passes;
  } cases[] = {
      {RATEMODE_TARGET_QUALITY, 255, false},  {RATEMODE_TARGET_QUALITY, 256, true},
      {RATEMODE_TARGET_QUALITY, 2560, true},  {RATEMODE_TARGET_QUALITY, 2561, false},
      {RATEMODE_ML_SIZE, 0, false},           {RATEMODE_ML_SIZE, 16, true},
      {RATEMODE_ML_SIZE, 17, false},          {RATEMODE_ML_QUALITY, 1, true},
      {RATEMODE_TARGET_SIZE, 0xFFFFFF, true}, {RATEMODE_NO_TRUNCATION, 0, true},
  };
  for (const auto& c : cases) {
    tZtcKelEncoderType2Parms parms = DefaultEncoderParms();
    parms.rateWord = MakeRateWord(c.mode, c.target);
    // The cast prints the mode as a number; a BYTE would be streamed as a character.
    EXPECT_EQ(CheckEncoderParameters(parms), c.passes) << int(c.mode) << " " << c.target;
  }
}

TEST(VideoMode, CaptureHalvesFollowChipAssignment) {
  // Modes 4 and 7 and the out-of-range 10 fit neither half. The two-segment modes fit exactly one:
  // chroma goes to half 0 and luma to half 1.
  const struct {
    unsigned mode;
    bool half0, half1;
  } cases[] = {{0, true, true},   {1, true, true},  {2, false, true},  {3, true, false},
               {4, false, false}, {5, false, true}, {6, true, false},  {7, false, false},
               {8, true, true},   {9, true, true},  {10, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsVideoModeAllowedInCaptureHalf(c.mode, 0), c.half0) << c.mode;
    EXPECT_EQ(IsVideoModeAllowedInCaptureHalf(c.mode, 1), c.half1) << c.mode;
  }
  EXPECT_STREQ(VideoModeText(6), "720/60p Chrominance");
  // 10 equals kVideoModeCount, the first index past the text table.
  EXPECT_EQ(VideoModeText(10), nullptr);
}

#include "Applications/Hallovar/RateMath.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

DemoSettings WithFormat(int format) {
  DemoSettings settings;
  settings.useBitRate = true;
  settings.SetFormatVideoModes(format);
  return settings;
}

TEST(ApplyBitRate, TargetsFollowTheBitRateByFormat) {
  struct Case {
    int format;
    DWORD targetA, targetB;
  } cases[] = {{3, 52428, 52428}, {2, 43690, 43690}, {0, 6241, 37449}, {1, 6241, 37449}, {5, 104857, 104857}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    DemoSettings settings = WithFormat(c.format);
    settings.recordA.progressionOrder = 2;  // the user's own record A
    const tZtcKelEncoderType2Parms userA = settings.recordA;
    ApplyBitRate(settings);
    EXPECT_EQ(RateTarget(settings.recordA), c.targetA);
    EXPECT_EQ(RateTarget(settings.recordB), c.targetB);
    EXPECT_EQ(RateMode(settings.recordA), RATEMODE_TARGET_SIZE);
    EXPECT_EQ(RateMode(settings.recordB), RATEMODE_TARGET_SIZE);
    // Record A keeps everything of the user's but its rate word.
    tZtcKelEncoderType2Parms expectedA = userA;
    expectedA.rateWord = settings.recordA.rateWord;
    EXPECT_EQ(std::memcmp(&settings.recordA, &expectedA, sizeof expectedA), 0);
  }
}

TEST(ApplyBitRate, LeavesTargetsAloneWithoutUseBitRateOrForVideoModeSeven) {
  DemoSettings off = WithFormat(3);
  off.useBitRate = false;
  ApplyBitRate(off);
  // The value that WithFormat left in place; applying the bit rate would have made it 52428.
  EXPECT_EQ(RateTarget(off.recordB), 0x010000u);

  DemoSettings seven = WithFormat(3);
  seven.recordA.videoMode = 7;
  // A mode and target unlike those the bit rate would store, so any write to record B shows.
  seven.recordB.rateWord = MakeRateWord(2, 1234);
  ApplyBitRate(seven);
  EXPECT_EQ(RateTarget(seven.recordB), 1234u);
  EXPECT_EQ(RateMode(seven.recordB), 2);
}

TEST(ApplyBitRate, OnlyTheLow24BitsOfAHugeTargetAreStored) {
  DemoSettings settings = WithFormat(3);
  settings.bitRate = 20000.0;  // 52,428,800 bytes a field
  ApplyBitRate(settings);
  // 52,428,800 is 0x3200000, so 0x200000 remains. The mode check below shows that the excess bits
  // do not spill into the mode.
  EXPECT_EQ(RateTarget(settings.recordB), 52428800u & 0xFFFFFFu);
  EXPECT_EQ(RateMode(settings.recordB), RATEMODE_TARGET_SIZE);
}

TEST(FormatRates, TextsOfOneSecond) {
  // With no bytes the compression reads 0.0, so the division by the byte count must not take
  // place.
  const RateTexts idle = FormatRates(0, 0, 2, 0);
  EXPECT_EQ(idle.throughput, "0.0 Mb/s");
  EXPECT_EQ(idle.compression, "0.0");
  EXPECT_EQ(idle.fps, "0");
  // 60 NTSC fields of 10-bit samples in 2.5 MB.
  const RateTexts busy = FormatRates(60, 2621440, 2, 1);
  // 2,621,440 bytes are 20,971,520 bits, which is 20 times 1,048,576.
  EXPECT_EQ(busy.throughput, "20.0 Mb/s");
  EXPECT_EQ(busy.compression, QString::asprintf("%.1f", 60 * 351360 * 1.25 / 2621440));
  EXPECT_EQ(busy.fps, "60");
  EXPECT_EQ(FormatRates(30, 1000, 0, 2).compression, QString::asprintf("%.1f", 30 * 2073600 * 1.5 / 1000));
}

}  // namespace

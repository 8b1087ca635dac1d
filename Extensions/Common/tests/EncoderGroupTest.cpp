#include <gtest/gtest.h>

#include "Extensions/Cabrix/BoardSettingsPage.h"
#include "Extensions/Common/PageClassIds.h"
#include "Extensions/Common/PageIds.h"
#include "Extensions/Common/tests/PageFixture.h"
#include "Platform/DirectShow/BuiltInClasses.h"

namespace {

using namespace board_pages;

constexpr int kLevels = 30, kCodeblock = 31, kKernel = 36, kAlgorithm = 41, kTarget = 50, kProgression = 53,
              kQuantization = 59, kEph = 23, kSop = 24;

// The encoder group on the codec page, starting from a record the board holds.
class EncoderGroup : public ::testing::Test {
 protected:
  EncoderGroup()
      : f(CLSID_CodecBoardSettingsPage, dshow::CreateBuiltIn<cabrix::BoardSettingsPage::CreateInstance>) {}
  void Open(const tZtcKelEncoderType2Parms& parms) {
    f.board.codec.encoder = parms;
    f.Open();
  }
  const tZtcKelEncoderType2Parms& Applied() {
    EXPECT_EQ(f.Apply(), S_OK);
    return f.board.codec.encoder;
  }
  static tZtcKelEncoderType2Parms WithRate(BYTE mode, DWORD target) {
    tZtcKelEncoderType2Parms parms = DefaultEncoderParms(VIDEOMODE_CUSTOM);
    parms.rateWord = MakeRateWord(mode, target);
    for (int i = 0; i < 16; ++i) parms.multiLayerRates[i] = 0x100u * static_cast<DWORD>(i + 1);
    return parms;
  }
  PageFixture f;
};

TEST_F(EncoderGroup, ShowsEveryFieldInItsItem) {
  tZtcKelEncoderType2Parms parms = WithRate(RATEMODE_ML_QUALITY, 3);
  parms.codeBlockSize = 3;
  parms.waveletKernel = 2;
  parms.progressionOrder = 4;
  parms.quantization = 17;
  parms.codeStreamFormat = 0x81;  // J2C with PPT
  Open(parms);
  EXPECT_EQ(f.Edit(kLevels)->Text(), "5");
  EXPECT_EQ(f.List(kCodeblock)->List()->currentText(), "128 x 32");
  EXPECT_EQ(f.List(kKernel)->List()->currentText(), "9 x 7 reversible");
  EXPECT_EQ(f.List(kAlgorithm)->List()->currentText(), "Multi LayerTarget Quality");
  EXPECT_EQ(f.Item(kTarget)->label, "Number of layers");
  EXPECT_EQ(f.Edit(kTarget)->Text(), "0x00000003");
  EXPECT_EQ(f.Item(2000)->label, "Layers' Rate Control Values");
  EXPECT_EQ(f.Item(2003)->label, "Layer 3");
  EXPECT_EQ(f.Edit(2003)->Text(), "0x00000300");
  EXPECT_EQ(f.Item(2004), nullptr);
  EXPECT_EQ(f.List(kProgression)->List()->currentText(), "CPRL");
  EXPECT_EQ(f.Edit(kQuantization)->Text(), "17");
  EXPECT_EQ(f.Check(26)->IsChecked(), 1);
  EXPECT_EQ(f.Check(26)->Window()->checkedText, "On");
  EXPECT_EQ(f.Item(40)->parent, f.Item(8));
  EXPECT_EQ(f.Item(kAlgorithm)->parent, f.Item(40));
  EXPECT_EQ(f.Item(kEph)->parent, f.Item(29));
  f.Screenshot("Cabrix-encoder-group");
}

TEST_F(EncoderGroup, LevelsAndQuantizationOutsideTheirRangesTakeTheirDefaults) {
  struct Case {
    int item;
    const char* typed;
    int expected;
  } cases[] = {{kLevels, "7", 5},     {kLevels, "", 5},          {kLevels, "3", 3},
               {kLevels, "0", 5},     {kQuantization, "300", 0}, {kQuantization, "255", 255},
               {kQuantization, "", 0}};
  for (const Case& c : cases) {
    Open(DefaultEncoderParms(VIDEOMODE_CUSTOM));
    f.Type(c.item, c.typed);
    const tZtcKelEncoderType2Parms& out = Applied();
    EXPECT_EQ(c.item == kLevels ? out.transformLevels : out.quantization, c.expected)
        << c.item << " " << c.typed;
  }
}

TEST_F(EncoderGroup, TargetsAreClampedToTheirModesRanges) {
  struct Case {
    BYTE mode;
    const char* typed;
    DWORD expected;
  } cases[] = {{RATEMODE_TARGET_SIZE, "0x80", 32768},
               {RATEMODE_TARGET_SIZE, "0x100000", 1048576},
               {RATEMODE_TARGET_SIZE, "junk", 32768},
               {RATEMODE_TARGET_QUALITY, "0x0A00", 2560},
               {RATEMODE_TARGET_QUALITY, "0x0A01", 1536},
               {RATEMODE_ML_SIZE, "0x11", 4},
               {RATEMODE_ML_SIZE, "0x10", 16}};
  for (const Case& c : cases) {
    Open(WithRate(c.mode, c.mode == RATEMODE_ML_SIZE ? 2 : 1000));
    f.Type(kTarget, c.typed);
    const tZtcKelEncoderType2Parms& out = Applied();
    EXPECT_EQ(RateMode(out), c.mode) << c.typed;
    EXPECT_EQ(RateTarget(out), c.expected) << c.typed;
  }
}

TEST_F(EncoderGroup, ASwitchedAlgorithmWithoutATargetItemKeepsTheTarget) {
  Open(WithRate(RATEMODE_NO_TRUNCATION, 0));
  EXPECT_EQ(f.Item(kTarget), nullptr);
  f.Choose(kAlgorithm, 45);
  tZtcKelEncoderType2Parms out = Applied();
  EXPECT_EQ(RateMode(out), RATEMODE_ML_SIZE);
  EXPECT_EQ(RateTarget(out), 0u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(+out.multiLayerRates[i], 0u) << i;

  Open(WithRate(RATEMODE_NO_TRUNCATION, 0));
  f.Choose(kAlgorithm, 43);
  out = Applied();
  EXPECT_EQ(+out.rateWord, MakeRateWord(RATEMODE_TARGET_SIZE, 0));
  ASSERT_NE(f.Edit(kTarget), nullptr);  // the rebuilt page offers the target
  EXPECT_EQ(f.Item(kTarget)->label, "Target field size (KBytes)");
}

TEST_F(EncoderGroup, AKeptTargetAboveSixteenReadsNoMoreThanTheSixteenLayerValues) {
  // The board may hold a target with rate mode 0; switching to a layered mode keeps it.
  Open(WithRate(RATEMODE_NO_TRUNCATION, 0x8000));
  f.Choose(kAlgorithm, 46);
  const tZtcKelEncoderType2Parms& out = Applied();
  EXPECT_EQ(+out.rateWord, MakeRateWord(RATEMODE_ML_QUALITY, 0x8000));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(+out.multiLayerRates[i], 0u) << i;
}

TEST_F(EncoderGroup, MoreLayersThanBuiltReadTheNewOnesAsZero) {
  Open(WithRate(RATEMODE_ML_QUALITY, 4));
  f.Type(kTarget, "0x6");
  f.Type(2002, "0x00000777");
  const tZtcKelEncoderType2Parms& out = Applied();
  EXPECT_EQ(RateTarget(out), 6u);
  const DWORD expected[16] = {0x100, 0x777, 0x300, 0x400, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(+out.multiLayerRates[i], expected[i]) << i;
  EXPECT_NE(f.Item(2006), nullptr);  // the rebuilt page shows six layers
}

TEST_F(EncoderGroup, UnknownRateModeShowsNoSelectionAndReadsBackUnchanged) {
  tZtcKelEncoderType2Parms parms = WithRate(5, 0x1234);
  parms.codeBlockSize = 9;
  Open(parms);
  EXPECT_EQ(f.List(kAlgorithm)->SelectedValue(), -1);
  EXPECT_EQ(f.List(kCodeblock)->SelectedValue(), -1);
  EXPECT_EQ(f.Item(kTarget), nullptr);
  f.Type(kQuantization, "1");
  const tZtcKelEncoderType2Parms& out = Applied();
  EXPECT_EQ(+out.rateWord, +parms.rateWord);
  EXPECT_EQ(out.codeBlockSize, 9);
  EXPECT_EQ(std::memcmp(out.multiLayerRates, parms.multiLayerRates, sizeof parms.multiLayerRates), 0);
}

TEST_F(EncoderGroup, ListsAndMarkersWriteTheirFields) {
  Open(DefaultEncoderParms(VIDEOMODE_CUSTOM));
  f.Choose(kCodeblock, 34);
  f.Choose(kKernel, 38);
  f.Choose(kProgression, 56);
  OptionCheckItem* eph = f.Check(kEph);
  eph->BeginEdit();
  eph->Window()->checked = 1;
  eph->Commit();
  f.Check(kSop)->Window()->checked = 1;
  const tZtcKelEncoderType2Parms& out = Applied();
  EXPECT_EQ(out.codeBlockSize, 2);
  EXPECT_EQ(out.waveletKernel, 1);
  EXPECT_EQ(out.progressionOrder, 2);
  EXPECT_EQ(out.codeStreamFormat, 0x31);
}

}  // namespace

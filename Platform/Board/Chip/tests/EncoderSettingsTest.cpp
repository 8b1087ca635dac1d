// What the encoder firmware takes from its records and what each setting does to the code-stream.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Board/Chip/EncoderSettings.h"
#include "Platform/Board/Chip/J2kCodec.h"
#include "Platform/Board/Chip/TestPatternSource.h"

namespace board {
namespace {

std::size_t FindMarker(const std::vector<std::uint8_t>& s, std::uint8_t marker, std::size_t from = 0) {
  for (std::size_t i = from; i + 1 < s.size(); ++i)
    if (s[i] == 0xFF && s[i + 1] == marker) return i;
  return std::string::npos;
}

// Offset of the first tile-part (SOT): the main header ends there.
std::size_t MainHeaderEnd(const std::vector<std::uint8_t>& s) {
  return FindMarker(s, 0x90);
}

VideoPicture PalFrame(std::uint32_t number) {
  VideoPicture frame;
  TestPatternSource::RenderFrame(VideoStandard::Pal, number, frame);
  return frame;
}

TEST(EncoderSettings, RawAndCombinedRecordsGiveTheSameSettings) {
  tZtcKelEncoderType2Parms r = DefaultEncoderParms(VIDEOMODE_720P_CHROMA);
  r.precision = 2;
  r.transformLevels = 4;
  r.codeBlockSize = 3;
  r.waveletKernel = 1;
  r.progressionOrder = 3;
  r.codeStreamFormat = STREAMFORMAT_JP2 | 0x10 | 0x20 | 0x40 | 0x08;
  r.rateWord = MakeRateWord(RATEMODE_ML_SIZE, 3);
  r.multiLayerRates[0] = 10000;
  r.multiLayerRates[1] = 20000;
  r.multiLayerRates[2] = 40000;
  const auto form = EncoderRecordToChipForm(r);
  EXPECT_EQ(EncoderRecordFromChipForm(form.data()).rateWord, r.rateWord);
  const EncoderSettings raw = SettingsFromEncoderRecord(form.data());
  const auto combinedForm = CombinedRecordChipForm(r);
  const EncoderSettings combined = SettingsFromCombinedRecord(combinedForm.data());
  for (const EncoderSettings* s : {&raw, &combined}) {
    EXPECT_EQ(s->videoMode, VIDEOMODE_720P_CHROMA);
    EXPECT_EQ(s->precision, 12);
    EXPECT_EQ(s->transformLevels, 4);
    EXPECT_EQ(s->codeBlockWidth, 128);
    EXPECT_EQ(s->codeBlockHeight, 32);
    EXPECT_EQ(s->waveletKernel, 1);
    EXPECT_EQ(s->progressionOrder, 3);
    EXPECT_EQ(s->streamFormat, STREAMFORMAT_JP2);
    EXPECT_TRUE(s->eph && s->sop && s->plt && s->suppressHeader);
    EXPECT_FALSE(s->ppt);
    EXPECT_EQ(s->rateMode, RATEMODE_ML_SIZE);
    EXPECT_EQ(s->rateTarget, 3u);
    EXPECT_EQ(s->layerValues[2], 40000u);
  }
  // Rate modes 0-2 carry the target as the combined record's first multi-layer value.
  r.rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, 0x123456);
  EXPECT_EQ(SettingsFromCombinedRecord(CombinedRecordChipForm(r).data()).rateTarget, 0x123456u);
  // Combined mode codes map back, the two-chip ones included.
  for (BYTE mode : {0, 1, 2, 3, 4, 5, 6, 8, 9}) {
    r.videoMode = mode;
    EXPECT_EQ(SettingsFromCombinedRecord(CombinedRecordChipForm(r).data()).videoMode, mode);
  }
}

TEST(EncoderSettings, RateModesShapeTheCodeStream) {
  const VideoPicture frame = PalFrame(9);
  std::vector<std::uint8_t> cs;

  EncoderSettings size;
  size.rateTarget = 8000;
  ASSERT_TRUE(EncodePicture(frame, ComponentSet::Yuv422, size, 2, cs));
  EXPECT_LE(cs.size(), 8000u);
  EXPECT_GT(cs.size(), 6000u);
  DecodedImage image;
  ASSERT_TRUE(DecodeCodeStream(cs.data(), cs.size(), 2, image));
  EXPECT_EQ(ReadFrameCounter(image.planes[0].data(), 720, 576, 720, 576), 9u);  // the counter survives

  EncoderSettings none = size;
  none.rateMode = RATEMODE_NO_TRUNCATION;
  none.waveletKernel = 1;  // with the reversible kernel no truncation is lossless
  none.precision = 8;
  ASSERT_TRUE(EncodePicture(frame, ComponentSet::Yuv422, none, 2, cs));
  ASSERT_TRUE(DecodeCodeStream(cs.data(), cs.size(), 2, image));
  EXPECT_EQ(image.planes[0], frame.y);
  EXPECT_EQ(image.planes[2], frame.cr);

  EncoderSettings layers = size;
  layers.rateMode = RATEMODE_ML_SIZE;
  layers.rateTarget = 3;
  layers.layerValues = {4000, 9000, 20000};
  ASSERT_TRUE(EncodePicture(frame, ComponentSet::Yuv422, layers, 2, cs));
  const std::size_t cod = FindMarker(cs, 0x52);
  EXPECT_EQ(cs[cod + 6] << 8 | cs[cod + 7], 3);  // layers
  EXPECT_LE(cs.size(), 20000u);

  EncoderSettings quality = size;
  quality.rateMode = RATEMODE_TARGET_QUALITY;
  quality.rateTarget = 30 * 64;  // 30 dB
  ASSERT_TRUE(EncodePicture(frame, ComponentSet::Yuv422, quality, 2, cs));
  const std::size_t q30 = cs.size();
  quality.rateTarget = 45 * 64;
  ASSERT_TRUE(EncodePicture(frame, ComponentSet::Yuv422, quality, 2, cs));
  EXPECT_GT(cs.size(), q30);
}

TEST(EncoderSettings, MarkerFlagsAndFormats) {
  const VideoPicture frame = PalFrame(3);
  std::vector<std::uint8_t> cs;
  EncoderSettings s;
  s.rateTarget = 20000;
  ASSERT_TRUE(EncodePicture(frame, ComponentSet::Yuv422, s, 2, cs));
  const std::size_t sot = MainHeaderEnd(cs);
  EXPECT_EQ(cs[FindMarker(cs, 0x52) + 4], 0);               // no SOP, no EPH
  EXPECT_EQ(FindMarker(cs, 0x58, sot), std::string::npos);  // no PLT
  EXPECT_EQ(FindMarker(cs, 0x91, sot), std::string::npos);  // no SOP marker

  s.sop = s.eph = s.plt = true;
  ASSERT_TRUE(EncodePicture(frame, ComponentSet::Yuv422, s, 2, cs));
  EXPECT_EQ(cs[FindMarker(cs, 0x52) + 4], 0x06);
  const std::size_t sot2 = MainHeaderEnd(cs);
  EXPECT_NE(FindMarker(cs, 0x58, sot2), std::string::npos);
  EXPECT_NE(FindMarker(cs, 0x91, sot2), std::string::npos);

  // JP2: the code-stream sits in its box, with the tile-part length 0 as well.
  s.streamFormat = STREAMFORMAT_JP2;
  ASSERT_TRUE(EncodePicture(frame, ComponentSet::Yuv422, s, 2, cs));
  EXPECT_EQ(cs[4], 'j');
  EXPECT_EQ(cs[5], 'P');
  const long start = FindCodeStream(cs.data(), cs.size());
  ASSERT_GT(start, 0);
  const std::size_t sot3 = FindMarker(cs, 0x90, static_cast<std::size_t>(start));
  EXPECT_EQ(cs[sot3 + 6] | cs[sot3 + 7] | cs[sot3 + 8] | cs[sot3 + 9], 0);
  DecodedImage image;
  ASSERT_TRUE(DecodeCodeStream(cs.data(), cs.size(), 2, image));
  EXPECT_EQ(image.components, 3);

  // Luma and chroma halves: one component, or two sub-sampled ones on the full grid.
  ASSERT_TRUE(EncodePicture(frame, ComponentSet::Luma, EncoderSettings{}, 2, cs));
  ASSERT_TRUE(DecodeCodeStream(cs.data(), cs.size(), 2, image));
  EXPECT_EQ(image.components, 1);
  ASSERT_TRUE(EncodePicture(frame, ComponentSet::Chroma, EncoderSettings{}, 2, cs));
  ASSERT_TRUE(DecodeCodeStream(cs.data(), cs.size(), 2, image));
  EXPECT_EQ(image.components, 2);
  EXPECT_EQ(image.width, 720);
  EXPECT_EQ(image.componentWidth[0], 360);
}

TEST(EncoderSettings, OutOfRangeRecordsStillCode) {
  // A torn or unchecked record must not stop the chip: levels beyond the picture, odd codes.
  const VideoPicture frame = PalFrame(1);
  std::vector<std::uint8_t> cs;
  std::array<std::uint8_t, kEncoderRecordBytes> form{};
  form[0] = 7;
  form[1] = 9;
  form[2] = 40;
  form[4] = 9;
  form[5] = 9;
  form[8] = 9;  // rate mode 9
  form[12] = 9;
  form[15] = 7;
  const EncoderSettings s = SettingsFromEncoderRecord(form.data());
  EXPECT_TRUE(EncodePicture(frame, ComponentSet::Yuv422, s, 2, cs));
  DecodedImage image;
  EXPECT_TRUE(DecodeCodeStream(cs.data(), cs.size(), 2, image));
  // Not a code-stream: refused, no crash.
  const std::vector<std::uint8_t> junk(100, 0xAB);
  EXPECT_FALSE(DecodeCodeStream(junk.data(), junk.size(), 1, image));
  DecodeCodeStream(cs.data(), cs.size() / 3, 1, image);  // a cut stream decodes in part or fails
}

}  // namespace
}  // namespace board

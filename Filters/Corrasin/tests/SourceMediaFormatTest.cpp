/*
 * Pins down the media type built for a file and the interval at which frames are paced. For the
 * fixed video modes the mode number alone decides the format; for mode 4 the size comes from the
 * raw frame format or from the code-stream's SIZ data. The tests copy the format block into a
 * VIDEOINFOHEADER2 and compare its fields with known numbers.
 */
#include "Filters/Corrasin/SourceMediaFormat.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Filters/Corrasin/FramePacer.h"
#include "Include/MediaSubtypes.h"
#include "Platform/Formats/VideoFormats.h"

namespace {

// The block must hold at least a whole header, since the copy does not check its size.
VIDEOINFOHEADER2 Header(const tSourceMediaFormat& format) {
  VIDEOINFOHEADER2 header;
  std::memcpy(&header, format.block.data(), sizeof header);
  return header;
}

}  // namespace

TEST(SourceMediaFormat, FormatBlockAndPacingRateByVideoMode) {
  struct Case {
    BYTE mode;
    int rate;
    LONG width, height;
    WORD planes;
    REFERENCE_TIME timePerFrame;
    DWORD interlace, aspectX, imageSize;
  };
  // Pacing rate and frame time are separate values: mode 1 is paced at 50 a second but carries
  // 166833, just like mode 0 at 60.
  const Case cases[] = {
      {0, 60, 720, 244, 1, 166833, 0x23, 4, 702720},  {1, 50, 720, 288, 1, 166833, 0x23, 4, 829440},
      {3, 60, 1920, 540, 2, 166833, 0x23, 16, 69632}, {6, 60, 1280, 720, 2, 166833, 0, 16, 3686400},
      {8, 30, 720, 480, 1, 333666, 0, 4, 691200},     {9, 25, 720, 576, 1, 333666, 0, 4, 1658880}};
  for (const Case& c : cases) {
    const auto format = BuildSourceMediaFormat(c.mode, false, {}, std::nullopt);
    const auto header = Header(format);
    EXPECT_EQ(format.subtype, MEDIASUBTYPE_J2kCompressed);
    EXPECT_EQ(format.frameRate, c.rate) << int(c.mode);
    EXPECT_EQ(header.bmiHeader.biWidth, c.width);
    EXPECT_EQ(header.bmiHeader.biHeight, c.height);
    EXPECT_EQ(header.bmiHeader.biPlanes, c.planes);
    EXPECT_EQ(header.bmiHeader.biBitCount, 24);
    EXPECT_EQ(header.bmiHeader.biSize, 40u);
    EXPECT_EQ(header.AvgTimePerFrame, c.timePerFrame);
    EXPECT_EQ(header.dwInterlaceFlags, c.interlace);
    EXPECT_EQ(header.dwPictAspectRatioX, c.aspectX);
    EXPECT_EQ(header.bmiHeader.biSizeImage, c.imageSize);
  }
  // Modes without a format give a zeroed block and still a usable rate of 60.
  for (BYTE mode : {BYTE{7}, BYTE{10}, BYTE{255}}) {
    const auto format = BuildSourceMediaFormat(mode, false, {}, std::nullopt);
    EXPECT_EQ(format.frameRate, 60);
    EXPECT_TRUE(std::all_of(format.block.begin(), format.block.end(), [](BYTE b) { return b == 0; }));
  }
}

TEST(SourceMediaFormat, CustomSizeFromTheRawFormatOrTheCodeStream) {
  const auto raw = Header(BuildSourceMediaFormat(4, true, {1440, 480, 0x0015, 0x30}, std::nullopt));
  // 10,000,000 / 60 cut to a whole number, not the 166833 of the fixed modes.
  EXPECT_EQ(raw.AvgTimePerFrame, 166666);
  EXPECT_EQ(raw.bmiHeader.biWidth, 1440);
  EXPECT_EQ(raw.dwBitRate, 1440u * 480u * 60u * 32u);
  EXPECT_EQ(raw.bmiHeader.biPlanes, 2);
  EXPECT_EQ(BuildSourceMediaFormat(4, true, {}, std::nullopt).subtype, MEDIASUBTYPE_RawFrames);

  const auto coded = Header(BuildSourceMediaFormat(4, false, {64, 48, 0x0015, 0x30}, tSizInfo{64, 48, 3, 8}));
  EXPECT_EQ(coded.bmiHeader.biWidth, 64);
  EXPECT_EQ(coded.bmiHeader.biPlanes, 3);
  EXPECT_EQ(coded.bmiHeader.biClrImportant, 1u);
  // 1920 is 60 * 32, so the bit rate follows the same rule as for the raw format above.
  EXPECT_EQ(coded.dwBitRate, 64u * 48u * 1920u);
  EXPECT_EQ(coded.dwInterlaceFlags, 0u);

  WORD packing = 0, fourth = 0;
  PackingForCodeStream(3, 8, packing, fourth);
  EXPECT_EQ(packing, 0x0015);
  EXPECT_EQ(fourth, 0x30);
  PackingForCodeStream(1, 12, packing, fourth);
  EXPECT_EQ(packing, 0x0218);
  // Combinations without a packing must set both results to 0, overwriting the values left by the
  // call before.
  PackingForCodeStream(4, 8, packing, fourth);
  EXPECT_EQ(packing, 0);
  EXPECT_EQ(fourth, 0);
  PackingForCodeStream(2, 9, packing, fourth);
  EXPECT_EQ(packing, 0);
}

TEST(FramePacer, IntervalIsTheCounterFrequencyOverTheRate) {
  FramePacer pacer;
  pacer.SetFrameRate(60);
  EXPECT_EQ(pacer.Interval(), pacer.Frequency() / 60);
  // A rate of 0 must give an interval of 0 instead of a division by zero.
  pacer.SetFrameRate(0);
  EXPECT_EQ(pacer.Interval(), 0);
}

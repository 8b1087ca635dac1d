/*
 * Checks the template choice, the template contents and the two decoded-video formats by calling
 * the functions directly, without a filter graph. Expected sizes are written as products so that
 * the arithmetic stays visible.
 */
#include "Filters/Maltrov/ConversionFormats.h"

#include <gtest/gtest.h>

#include "Include/MediaSubtypes.h"

// A table of stream type, picture size and expected template, including sizes just outside the
// accepted sets.
TEST(ConversionFormats, ChoosesTheTemplateByStreamTypeAndPictureSize) {
  struct Case {
    GUID type;
    LONG width, height;
    std::optional<int> expected;
  } cases[] = {
      {MEDIASUBTYPE_J2kCompressed, 720, 120, 0},  // 120 doubled to 240
      {MEDIASUBTYPE_J2kCompressed, 720, 244, 0},
      {MEDIASUBTYPE_J2kCompressed, 720, 480, 0},
      {MEDIASUBTYPE_J2kCompressed, 720, 144, 1},
      {MEDIASUBTYPE_J2kCompressed, 720, 576, 1},
      {MEDIASUBTYPE_J2kCompressed, 720, 300, std::nullopt},
      {kAsfStreamTypeHd, 1920, 540, 2},
      {kAsfStreamTypeHd, 1280, 720, 3},
      {kAsfStreamTypeHd, 1024, 720, std::nullopt},
      {kAsfStreamTypeSd, 720, 121, 4},
      {kAsfStreamTypeSd, 720, 240, std::nullopt},
      {kAsfStreamTypeSd, 720, 288, 5},
      {MEDIASUBTYPE_J2kCompressed2, 1920, 540, 6},
      {MEDIASUBTYPE_J2kCompressed2, 1280, 720, 7},
      {MEDIASUBTYPE_YUY2, 720, 480, std::nullopt},
      // Heights of 0 or below never reach 240 by doubling: refused instead of looping.
      {MEDIASUBTYPE_J2kCompressed, 720, 0, std::nullopt},
      {MEDIASUBTYPE_J2kCompressed, 720, -240, std::nullopt},
  };
  // The height is printed on failure, since the loop itself does not show which row failed.
  for (const Case& c : cases)
    EXPECT_EQ(ChooseConversionTemplate(c.type, c.width, c.height), c.expected) << c.height;
}

// Samples one or two fields per template, chosen where templates differ: the frame time of 1
// against 0, the bit rate of 7 against 3.
TEST(ConversionFormats, TemplatesCarryTheirRatesAndSizes) {
  EXPECT_EQ(ConversionTemplate(1)->AvgTimePerFrame, 200000);
  EXPECT_EQ(ConversionTemplate(0)->AvgTimePerFrame, 166833);
  EXPECT_EQ(ConversionTemplate(3)->dwBitRate, 884736000u);
  EXPECT_EQ(ConversionTemplate(7)->dwBitRate, 1769472000u);
  EXPECT_EQ(ConversionTemplate(6)->bmiHeader.biPlanes, 2);
  EXPECT_EQ(ConversionTemplate(2)->dwPictAspectRatioX, 16u);
  // The first number past the last template gives an empty optional.
  EXPECT_FALSE(ConversionTemplate(8));
}

// Also compares the geometry with the format for a 720-line input: both must describe a 640 x 360
// picture, as the conversion writes by one and the renderer reads by the other.
TEST(ConversionFormats, PlanarOutputIsHalfTheInputAndRefusesEmptyPictures) {
  VIDEOINFOHEADER2 in{};
  in.bmiHeader.biWidth = 1280;
  in.bmiHeader.biHeight = 720;
  const std::optional<VIDEOINFOHEADER2> out = PlanarOutputFormat(in);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->bmiHeader.biWidth, 640);
  EXPECT_EQ(out->bmiHeader.biHeight, 360);
  EXPECT_EQ(out->bmiHeader.biSizeImage, 640u * 360u * 3 / 2);
  EXPECT_EQ(out->bmiHeader.biBitCount, 16);
  EXPECT_EQ(out->bmiHeader.biCompression, MEDIASUBTYPE_IYUV.Data1);
  EXPECT_EQ(out->AvgTimePerFrame, 166883);
  EXPECT_EQ(out->dwInterlaceFlags, 0u);
  const tPlanarGeometry g = PlanarGeometryFor(720);
  EXPECT_EQ(g.width, 640u);
  EXPECT_EQ(g.rows, 360u);
  EXPECT_EQ(g.lumaOffset, 640u * 360u);
  // Any height other than 720 takes the second branch of both functions.
  in.bmiHeader.biHeight = 1080;
  EXPECT_EQ(PlanarOutputFormat(in)->dwInterlaceFlags, 3u);
  EXPECT_EQ(PlanarGeometryFor(1080).width, 960u);
  // 1 is in the list because halving rounds it down to 0.
  for (LONG height : {0L, 1L, -720L}) {
    in.bmiHeader.biHeight = height;
    EXPECT_FALSE(PlanarOutputFormat(in)) << height;
  }
}

// Covers the sign of the height, the interlace flags and the fallback size.
TEST(ConversionFormats, Yuy2OutputKeepsTheFrameSize) {
  VIDEOINFOHEADER2 in{};
  in.bmiHeader.biWidth = 720;
  in.bmiHeader.biHeight = -480;  // top-down: the absolute height
  const std::optional<VIDEOINFOHEADER2> out = Yuy2OutputFormat(in, 0, 0);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->bmiHeader.biHeight, 480);
  EXPECT_EQ(out->bmiHeader.biSizeImage, 720u * 480u * 2);
  EXPECT_EQ(out->dwInterlaceFlags, 0u);
  // 244 is neither 480 nor 576, so the flags change.
  in.bmiHeader.biHeight = 244;
  EXPECT_EQ(Yuy2OutputFormat(in, 0, 0)->dwInterlaceFlags, 0x83u);
  // A zero size in the input takes the output format's.
  in.bmiHeader.biWidth = 0;
  in.bmiHeader.biHeight = 0;
  EXPECT_EQ(Yuy2OutputFormat(in, 720, 576)->bmiHeader.biSizeImage, 720u * 576u * 2);
  // With the input size still 0, a fallback lacking width or height cannot yield a picture.
  EXPECT_FALSE(Yuy2OutputFormat(in, 0, 0));
  EXPECT_FALSE(Yuy2OutputFormat(in, 720, 0));
}

#include "Filters/Maltrov/SignedVideo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Filters/Common/tests/SampleBuilder.h"

TEST(SignedVideo, Yuy2BytesLoseTheirSignOffsetAndWrap) {
  std::vector<BYTE> in(1440 * 2);
  in[0] = 0x00, in[1] = 0x80, in[2] = 0x7F, in[1440] = 0xFF;
  std::vector<BYTE> out(in.size() + 100, 0xEE);
  ASSERT_EQ(ConvertYuy2(in, out, 720, 720, 2), in.size());
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_EQ(out[2], 0xFF);
  EXPECT_EQ(out[3], 0x80);
  EXPECT_EQ(out[1440], 0x7F);
  EXPECT_EQ(out[in.size()], 0xEE);
}

TEST(SignedVideo, ConvertsTheWholeLinesThatFitTheInputAndTheOutput) {
  std::vector<BYTE> in(1440 * 4), out(1440 * 4);
  EXPECT_EQ(ConvertYuy2(std::span(in).first(1440 * 3 + 100), out, 720, 720, 4), 1440u * 3);
  EXPECT_EQ(ConvertYuy2(in, std::span(out).first(1440 * 3), 720, 720, 4), 1440u * 3);
  EXPECT_EQ(ConvertYuy2(in, out, 720, 720, 2), 1440u * 2);
  EXPECT_FALSE(ConvertYuy2(std::span(in).first(1439), out, 720, 720, 4));
  EXPECT_FALSE(ConvertYuy2(in, out, 720, 720, 0));
  EXPECT_FALSE(ConvertYuy2(in, out, 0, 720, 4));
  EXPECT_FALSE(ConvertYuy2(in, out, 720, 0, 4));

  const tPlanarGeometry g = PlanarGeometryFor(720);
  std::vector<BYTE> planarIn(2 * 640 * 360), planarOut(640 * 360 * 3 / 2);
  EXPECT_TRUE(ConvertPlanar(planarIn, planarOut, g));
  EXPECT_FALSE(ConvertPlanar(std::span(planarIn).first(planarIn.size() - 1), planarOut, g));
  EXPECT_FALSE(ConvertPlanar(planarIn, std::span(planarOut).first(planarOut.size() - 1), g));
}

TEST(SignedVideo, Yuy2LinesAreReadAtTheInputsPitchAndWrittenAtTheOutputs) {
  // A 352-pixel picture (704 bytes a line): not the 1440 bytes of a 720-pixel line.
  const std::size_t inLine = 704, lines = 3;
  std::vector<BYTE> in(inLine * lines);
  for (std::size_t r = 0; r < lines; ++r)
    std::fill_n(in.begin() + r * inLine, inLine, static_cast<BYTE>(r + 1));
  struct Case {
    const char* what;
    LONG outWidth;
  };
  for (const Case c : {Case{"same width", 352}, Case{"renderer's wider line", 384}, Case{"narrower", 320}}) {
    const std::size_t outLine = 2 * static_cast<std::size_t>(c.outWidth);
    std::vector<BYTE> out(outLine * lines, 0xEE);
    ASSERT_EQ(ConvertYuy2(in, out, 352, c.outWidth, lines), outLine * lines) << c.what;
    for (std::size_t r = 0; r < lines; ++r) {
      const std::size_t copied = std::min(inLine, outLine);
      for (std::size_t i = 0; i < copied; ++i)
        ASSERT_EQ(out[r * outLine + i], static_cast<BYTE>(r + 1 - 128))
            << c.what << " line " << r << " byte " << i;
      for (std::size_t i = copied; i < outLine; ++i) ASSERT_EQ(out[r * outLine + i], 0xEE) << c.what;
    }
  }
}

TEST(SignedVideo, PlanarFrameTakesLumaFromItsBlockAndSplitsTheChroma) {
  const tPlanarGeometry g = PlanarGeometryFor(720);
  std::vector<BYTE> in(2 * 640 * 360);
  // A row step adds 640 * 13 = 8320, which is 128 modulo 256. Without the i / 640 term every
  // second row would be identical and a wrong row could pass.
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<BYTE>(i * 13 + i / 640);
  std::vector<BYTE> out(640 * 360 * 3 / 2);
  ASSERT_EQ(ConvertPlanar(in, out, g), out.size());
  const std::size_t w = 640, rows = 360;
  for (std::size_t r : {std::size_t{0}, std::size_t{17}, rows - 1})
    for (std::size_t c : {std::size_t{0}, std::size_t{5}, w - 1})
      EXPECT_EQ(out[r * w + c], static_cast<BYTE>(in[g.lumaOffset + r * w + c] - 128));
  for (std::size_t r : {std::size_t{0}, std::size_t{9}, rows / 2 - 1}) {
    for (std::size_t c : {std::size_t{0}, std::size_t{3}, w / 2 - 1}) {
      // Even source bytes go to the first chroma plane and odd ones to the second, using every
      // second 640-byte row. For r = 9 and c = 3, in[11526] lands in out[233283] and in[11527] in
      // out[290883].
      EXPECT_EQ(out[w * rows + r * w / 2 + c], static_cast<BYTE>(in[2 * r * w + 2 * c] - 128));
      EXPECT_EQ(out[w * rows + w * rows / 4 + r * w / 2 + c],
                static_cast<BYTE>(in[2 * r * w + 2 * c + 1] - 128));
    }
  }
}

TEST(SignedVideo, AsfSampleIsCutToItsFirstSegment) {
  const std::vector<BYTE> two = testing_samples::TwoSegmentSample(6, 4, 1001, 2000);
  // 1004 is the requested 1001 rounded up to a multiple of four, so the cut falls at 1020 bytes.
  const std::size_t chroma = 16 + 1004;
  std::vector<BYTE> out(two.size());
  ASSERT_EQ(CopyFirstSegment(two, out), chroma);
  EXPECT_TRUE(std::equal(two.begin(), two.begin() + chroma, out.begin()));
  // A header that claims more than the sample holds, or more than the output takes, is refused.
  EXPECT_FALSE(CopyFirstSegment(std::span(two).first(chroma - 1), out));
  EXPECT_FALSE(CopyFirstSegment(two, std::span(out).first(chroma - 1)));
  EXPECT_FALSE(CopyFirstSegment(std::span(two).first(10), out));
}

// Conversion of still images into raw source records, through the image loader and the file.

#include <gtest/gtest.h>

#include "Applications/Brendavo/ImageConversion.h"
#include "Applications/Brendavo/SourceSamples.h"
#include "Applications/Brendavo/tests/TestImages.h"
#include "Platform/Imaging/Testing/BmpFixture.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace brendavo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixture of the conversion tests. Convert writes every result to the same out.bin, so it returns
// the bytes themselves and a later call cannot change an earlier result. Googletest builds a new
// fixture for each test, so the image counter, the mode and the recorded messages start afresh.
class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { ztc::ui::testing::UiApplication(); }

  std::filesystem::path Image(int width, int height, std::uint32_t colour) {
    const auto path = ztc::testing::WorkDir() / ("img" + std::to_string(count_++) + ".bmp");
    testing::WriteBmp24(path, width, height, [=](int, int) { return colour; });
    return path;
  }

  // Converts into a fresh file and returns its bytes.
  Bytes Convert(const std::filesystem::path& image, int depth, int packing, int frames = 1) {
    const auto out = ztc::testing::WorkDir() / "out.bin";
    SourceFile file;
    EXPECT_TRUE(file.Create(out.string()));
    ConvertImage(&file, depth, packing, QString::fromStdString(image.string()), frames, videoMode_);
    // Read before the Close below, because a refusal is recognised by ConvertImage having closed
    // the file itself.
    stillOpen_ = file.IsOpen();
    file.Close();
    return testing::ReadAll(out);
  }

  ztc::ui::MessageBoxScript boxes_;
  // The start value is none of the modes the tests expect (0, 3, 6), so a conversion that left the
  // mode alone would be noticed.
  BYTE videoMode_ = 0x55;
  bool stillOpen_ = false;
  int count_ = 0;
};

TEST_F(ConversionTest, WhitePairIn8BitYuy2AndIn16BitYuy2At10Bits) {
  const auto white = Image(2, 1, 0xFFFFFF);
  // Record layout: the tag, the payload length in four bytes and width and height in two each,
  // high byte first, then the depth index and 0x14 + packing, 14 bytes in all. The payload is Y,
  // Cb, Y, Cr; white gives 235 (0xEB) and 128 (0x80).
  EXPECT_EQ(Convert(white, 0, 1),
            (Bytes{'S', 'M', 'P', 'L', 0, 0, 0, 4, 0, 2, 0, 1, 0, 0x15, 0xEB, 0x80, 0xEB, 0x80}));
  // Ten-bit samples are the 8-bit values times 4 in words with the low byte first, unlike the
  // header: 235 * 4 = 940 = 0x03AC and 128 * 4 = 512 = 0x0200.
  EXPECT_EQ(Convert(white, 1, 5), (Bytes{'S', 'M',  'P',  'L',  0,    0,    0,    8,    0,    2,    0,
                                         1,   0x01, 0x19, 0xAC, 0x03, 0x00, 0x02, 0xAC, 0x03, 0x00, 0x02}));
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_TRUE(stillOpen_);
}

// Black and white mark the ends of luma, 16 and 235, with neutral chroma 128; red takes Cr up to
// 240.
TEST(ColourConversion, StudioRangeOfBlackWhiteAndRed) {
  struct Case {
    int r, g, b, y, cb, cr;
  };
  for (const Case& c :
       {Case{0, 0, 0, 16, 128, 128}, Case{255, 255, 255, 235, 128, 128}, Case{255, 0, 0, 82, 90, 240}}) {
    const tYCbCr out = RgbToYCbCr(c.r, c.g, c.b);
    EXPECT_EQ(out.y, c.y);
    EXPECT_EQ(out.cb, c.cb);
    EXPECT_EQ(out.cr, c.cr);
  }
}

TEST_F(ConversionTest, EveryPackingLaysOutThePairOfARedAndABlackPixel) {
  // Red: Y 82, Cb 90, Cr 240; black: Y 16, Cb Cr 128; U = (90 + 128) / 2 = 109, V = (240 + 128) / 2 = 184.
  const auto path = ztc::testing::WorkDir() / "redblack.bmp";
  testing::WriteBmp24(path, 2, 1, [](int x, int) { return x == 0 ? 0xFF0000u : 0u; });
  // The index is the packing: luma only, interleaved Y U Y V, luma followed by chroma, chroma
  // only, then the same four in words. At 12 bits 82 becomes 82 * 16 = 1312 = 0x0520, stored as
  // 0x20, 0x05.
  const Bytes expected[8] = {{82, 16},
                             {82, 109, 16, 184},
                             {82, 16, 109, 184},
                             {109, 184},
                             {0x20, 0x05, 0x00, 0x01},  // 12 bits: words shifted left by 4
                             {0x20, 0x05, 0xD0, 0x06, 0x00, 0x01, 0x80, 0x0B},
                             {0x20, 0x05, 0x00, 0x01, 0xD0, 0x06, 0x80, 0x0B},
                             {0xD0, 0x06, 0x80, 0x0B}};
  for (int packing = 0; packing < 8; ++packing) {
    SCOPED_TRACE(packing);
    const int depth = packing < 4 ? 0 : 2;
    Bytes out = Convert(path, depth, packing);
    // Must be an ASSERT: with a shorter record the indexing and the begin() + 14 below would run
    // past the end.
    ASSERT_GE(out.size(), 14u);
    EXPECT_EQ(out[12], depth);
    EXPECT_EQ(out[13], 0x14 + packing);
    EXPECT_EQ(Bytes(out.begin() + 14, out.end()), expected[packing]);
  }
}

TEST_F(ConversionTest, PayloadLengthsOfA4By2Image) {
  const auto path = Image(4, 2, 0x102030);
  // Eight pixels give 8 luma samples and, at one Cb and one Cr per pair, 8 chroma samples: 8, 16,
  // 16 and 8 bytes, doubled for the word packings. The depth stays 0 throughout, so the length
  // depends on the packing alone.
  const DWORD lengths[8] = {8, 16, 16, 8, 16, 32, 32, 16};
  for (int packing = 0; packing < 8; ++packing) {
    const Bytes out = Convert(path, 0, packing);
    EXPECT_EQ(out.size(), 14 + lengths[packing]) << packing;
    EXPECT_EQ(PayloadLength(4, 2, packing), lengths[packing]);
  }
}

TEST_F(ConversionTest, FramesCountRepeatsTheWholeRecord) {
  const Bytes out = Convert(Image(2, 2, 0x808080), 0, 1, 3);
  // Each record is the 14-byte header plus 2 * 2 pixels at two bytes, 22 bytes, so the copies
  // start at 22 and 44.
  ASSERT_EQ(out.size(), 3u * (14 + 8));
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 22, out.begin() + 22));
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 22, out.begin() + 44));
}

TEST_F(ConversionTest, RefusedImagesCloseTheFileAndWriteNothing) {
  const auto lowDepth = [&](int bits) {
    const auto path = ztc::testing::WorkDir() / ("low" + std::to_string(bits) + ".bmp");
    ztc::imaging::testing::BmpSpec spec;
    spec.bitCount = bits;
    ztc::imaging::testing::WriteBmp(path, spec);
    return path;
  };
  struct Case {
    std::filesystem::path image;
    const char* message;
  };
  // The file that does not exist gets the same message as an image of too few bits.
  const Case cases[] = {
      {Image(1921, 1, 0xFFFFFF), "Width must be an even number"},
      {lowDepth(1), "Source image must be at least 8-bits per pixel"},
      {lowDepth(4), "Source image must be at least 8-bits per pixel"},
      {ztc::testing::WorkDir() / "missing.bmp", "Source image must be at least 8-bits per pixel"}};
  for (const Case& c : cases) {
    // Without this the list would still hold the messages of the earlier cases and the exact
    // comparison below would fail.
    boxes_.Clear();
    EXPECT_TRUE(Convert(c.image, 0, 1).empty()) << c.image;
    EXPECT_FALSE(stillOpen_);
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{c.message});
  }
}

TEST_F(ConversionTest, VideoModeFollowsTheWidthOfTheLastImage) {
  Convert(Image(1920, 2, 0), 0, 0);
  EXPECT_EQ(videoMode_, 3);
  Convert(Image(1280, 2, 0), 0, 0);
  EXPECT_EQ(videoMode_, 6);
  Convert(Image(720, 2, 0), 0, 0);
  EXPECT_EQ(videoMode_, 0);
  Convert(Image(1280, 2, 0), 0, 0);
  Convert(Image(1921, 1, 0), 0, 0);  // refused before the mode is taken
  EXPECT_EQ(videoMode_, 6);
  // 67456 has 1920 in its low 16 bits and gets the mode of 1920.
  EXPECT_EQ(VideoModeForWidth(1920 + 65536), 3);
}

TEST_F(ConversionTest, ClosedFileTakesNoRecord) {
  const auto out = ztc::testing::WorkDir() / "closed.bin";
  SourceFile file;
  ASSERT_TRUE(file.Create(out.string()));
  file.Close();
  // The image itself is acceptable, so the closed file, and the null one below, are the only
  // reasons for nothing being written; neither raises a message.
  ConvertImage(&file, 0, 1, QString::fromStdString(Image(2, 1, 0).string()), 1, videoMode_);
  ConvertImage(nullptr, 0, 1, QString::fromStdString(Image(2, 1, 0).string()), 1, videoMode_);
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_TRUE(testing::ReadAll(out).empty());
}

}  // namespace
}  // namespace brendavo

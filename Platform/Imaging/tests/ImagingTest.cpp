/*
 * Exercises the image classes through real files: each test writes its input into the work
 * directory, loads it and compares sizes, depths, colours or file sizes with known values. BMP
 * inputs come from the fixture, whose colour formula supplies the expected pixels; the GIF is
 * given as bytes, and the PNG and grey JPEG are written by Qt. File names such as photo.bmp are
 * used by more than one test, so a test must write its own input before loading it. JPEG saving
 * goes through the helpers that look up the encoder and pack the quality.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Platform/Imaging/Gdiplus.h"
#include "Platform/Imaging/Testing/BmpFixture.h"
#include "Platform/Testing/TestEnvironment.h"

namespace fs = std::filesystem;
using ztc::imaging::testing::BmpSpec;

namespace {

// Callers pass c_str() of the returned temporary. It lives to the end of the full expression,
// which is enough because Image converts the name during the call and keeps no pointer to it.
std::u16string Wide(const fs::path& path) {
  return path.u16string();
}

void WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Follows the two-step protocol of the encoder list: ask for count and bytes, allocate, then fetch
// with the same two numbers. Searching by MIME type keeps the class id out of the tests.
CLSID JpegEncoder() {
  UINT count = 0, size = 0;
  EXPECT_EQ(Gdiplus::GetImageEncodersSize(&count, &size), Gdiplus::Ok);
  std::vector<unsigned char> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  EXPECT_EQ(Gdiplus::GetImageEncoders(count, size, encoders), Gdiplus::Ok);
  for (UINT i = 0; i < count; ++i) {
    if (std::u16string_view(encoders[i].MimeType) == u"image/jpeg") return encoders[i].Clsid;
  }
  ADD_FAILURE() << "no JPEG encoder";
  return {};
}

Gdiplus::Status SaveJpeg(Gdiplus::Image& image, const fs::path& path, ULONG quality) {
  const CLSID encoder = JpegEncoder();
  Gdiplus::EncoderParameters parameters{};
  parameters.Count = 1;
  // The parameter holds the address of this function's own copy of quality, which outlives the
  // Save call below.
  parameters.Parameter[0] = {Gdiplus::EncoderQuality, 1, Gdiplus::EncoderParameterValueTypeLong, &quality};
  return image.Save(Wide(path).c_str(), &encoder, &parameters);
}

}  // namespace

TEST(Imaging, StartupPairsWithShutdown) {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
  Gdiplus::GdiplusShutdown(token);
}

// Every BMP bit count, in both row orders: the size, the bit count of the header and each pixel's colour.
TEST(Imaging, LoadsBmpOfEveryBitCountAndRowOrder) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown);
      // A width of 13 fills neither whole bytes nor whole 4-byte units: at 1 bit a row uses 2 of
      // its 4 bytes, with 3 spare bits in the second, and at 24 bits 39 of 40. Mistakes in bit
      // order or row padding therefore show up as wrong colours.
      const BmpSpec spec{13, 7, bits, topDown};
      const fs::path path = ztc::testing::WorkDir() / "picture.bmp";
      ztc::imaging::testing::WriteBmp(path, spec);
      Gdiplus::Bitmap image(Wide(path).c_str());
      ASSERT_EQ(image.GetLastStatus(), Gdiplus::Ok);
      EXPECT_EQ(image.GetWidth(), 13u);
      EXPECT_EQ(image.GetHeight(), 7u);
      EXPECT_EQ(Gdiplus::GetPixelFormatSize(image.GetPixelFormat()), static_cast<UINT>(bits));
      for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
          Gdiplus::Color colour;
          ASSERT_EQ(image.GetPixel(x, y, &colour), Gdiplus::Ok);
          // The mask drops alpha, which the expected colour does not carry.
          ASSERT_EQ(colour.GetValue() & 0xFFFFFF, ztc::imaging::testing::ExpectedColour(spec, x, y))
              << x << "," << y;
        }
      }
    }
  }
}

TEST(Imaging, FailedLoadGivesAnEmptyImage) {
  const fs::path garbage = ztc::testing::WorkDir() / "garbage.bmp";
  // The signature is right but the header breaks off after five bytes, so this file exists and
  // fails in decoding, while the other path fails the existence check.
  WriteBytes(garbage, {'B', 'M', 1, 2, 3});
  for (const fs::path& path : {garbage, ztc::testing::WorkDir() / "missing.bmp"}) {
    Gdiplus::Bitmap image(Wide(path).c_str());
    EXPECT_NE(image.GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(image.GetWidth(), 0u);
    EXPECT_EQ(image.GetHeight(), 0u);
    EXPECT_EQ(Gdiplus::GetPixelFormatSize(image.GetPixelFormat()), 0u);
    Gdiplus::Color colour;
    EXPECT_NE(image.GetPixel(0, 0, &colour), Gdiplus::Ok);
  }
}

TEST(Imaging, GifFirstFrameIsIndexed) {
  // 2 x 1, a red and a blue pixel.
  const fs::path path = ztc::testing::WorkDir() / "two.gif";
  WriteBytes(path, {'G',  'I',  'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0,    0, 0,   0,
                    0xFF, 0x2C, 0,   0,   0,   0,   2, 0, 1, 0, 0,    2, 2, 0x44, 0x0A, 0, 0x3B});
  Gdiplus::Bitmap image(Wide(path).c_str());
  ASSERT_EQ(image.GetLastStatus(), Gdiplus::Ok);
  // GIF is reported as 8 bits per pixel however few colours the picture uses.
  EXPECT_EQ(Gdiplus::GetPixelFormatSize(image.GetPixelFormat()), 8u);
  Gdiplus::Color left, right;
  image.GetPixel(0, 0, &left);
  image.GetPixel(1, 0, &right);
  EXPECT_EQ(left.GetValue() & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(right.GetValue() & 0xFFFFFF, 0x0000FFu);
}

TEST(Imaging, PngAndGreyJpegReportTheirDepth) {
  QImage grey(20, 10, QImage::Format_Grayscale8);
  grey.fill(100);
  const fs::path greyJpeg = ztc::testing::WorkDir() / "grey.jpg";
  ASSERT_TRUE(grey.save(QString::fromStdString(greyJpeg.string()), "jpeg"));
  QImage alpha(20, 10, QImage::Format_ARGB32);
  // Alpha 128 makes the pixels half transparent, so the PNG has an alpha channel to report.
  alpha.fill(qRgba(1, 2, 3, 128));
  const fs::path png = ztc::testing::WorkDir() / "alpha.png";
  ASSERT_TRUE(alpha.save(QString::fromStdString(png.string()), "png"));
  // A grey JPEG decodes to one channel and counts as 8 bits; the colour JPEGs of the quality test
  // below report 24.
  EXPECT_EQ(Gdiplus::GetPixelFormatSize(Gdiplus::Image(Wide(greyJpeg).c_str()).GetPixelFormat()), 8u);
  EXPECT_EQ(Gdiplus::GetPixelFormatSize(Gdiplus::Image(Wide(png).c_str()).GetPixelFormat()), 32u);
}

TEST(Imaging, JpegSizeGrowsWithQualityAndDefaultIsSeventyFive) {
  const fs::path source = ztc::testing::WorkDir() / "photo.bmp";
  ztc::imaging::testing::WritePhotoBmp(source, 96, 64);
  Gdiplus::Image image(Wide(source).c_str());
  std::uintmax_t previous = 0;
  // The qualities must rise, since each file has to be larger than the one before; previous starts
  // at 0, so the first only has to be non-empty.
  for (ULONG quality : {1u, 25u, 50u, 75u, 99u}) {
    const fs::path out = ztc::testing::WorkDir() / ("q" + std::to_string(quality) + ".jpg");
    ASSERT_EQ(SaveJpeg(image, out, quality), Gdiplus::Ok);
    EXPECT_GT(fs::file_size(out), previous) << quality;
    previous = fs::file_size(out);
    // Loading the result again shows that a complete JPEG was written, not just a file of growing
    // size.
    Gdiplus::Image reloaded(Wide(out).c_str());
    EXPECT_EQ(reloaded.GetWidth(), 96u);
    EXPECT_EQ(Gdiplus::GetPixelFormatSize(reloaded.GetPixelFormat()), 24u);
  }
  const CLSID encoder = JpegEncoder();
  const fs::path byDefault = ztc::testing::WorkDir() / "default.jpg";
  ASSERT_EQ(image.Save(Wide(byDefault).c_str(), &encoder, nullptr), Gdiplus::Ok);
  // Compares with the file that the loop wrote at quality 75: the same picture and encoder at the
  // same quality give the same size, so 75 must stay in the list above.
  EXPECT_EQ(fs::file_size(byDefault), fs::file_size(ztc::testing::WorkDir() / "q75.jpg"));
  // The first value above the accepted range.
  ULONG tooHigh = 101;
  Gdiplus::EncoderParameters parameters{
      1, {{Gdiplus::EncoderQuality, 1, Gdiplus::EncoderParameterValueTypeLong, &tooHigh}}};
  EXPECT_EQ(image.Save(Wide(byDefault).c_str(), &encoder, &parameters), Gdiplus::InvalidParameter);
}

// Saving onto the file the image was loaded from is refused and leaves the file as it was.
TEST(Imaging, SaveOntoTheLoadedFileIsRefused) {
  const fs::path source = ztc::testing::WorkDir() / "photo.bmp";
  ztc::imaging::testing::WritePhotoBmp(source, 32, 16);
  const auto size = fs::file_size(source);
  Gdiplus::Image image(Wide(source).c_str());
  EXPECT_NE(SaveJpeg(image, source, 50), Gdiplus::Ok);
  // The same file spelled with an extra "." step: comparing the raw strings would miss it,
  // comparing canonical names does not.
  EXPECT_NE(SaveJpeg(image, ztc::testing::WorkDir() / "." / "photo.bmp", 50), Gdiplus::Ok);
  EXPECT_EQ(fs::file_size(source), size);
  // An equal size alone would not show that the content survived, so the file is loaded once more.
  Gdiplus::Bitmap again(Wide(source).c_str());
  EXPECT_EQ(again.GetWidth(), 32u);
}

TEST(Imaging, DrawsAWindowStretchedByNearestNeighbour) {
  const BmpSpec spec{8, 4, 24, false};
  const fs::path path = ztc::testing::WorkDir() / "small.bmp";
  ztc::imaging::testing::WriteBmp(path, spec);
  Gdiplus::Image image(Wide(path).c_str());
  QImage pane(40, 20, QImage::Format_RGB32);
  pane.fill(Qt::black);
  {
    // The inner scope ends the painter before the pane's pixels are read.
    QPainter painter(&pane);
    Gdiplus::Graphics graphics(&painter);
    // Smoothing would blend neighbouring colours at the block edges, and the exact comparison
    // below would fail.
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    // Source window (2,1) 4 x 2 into (10,5) 16 x 8: every source pixel becomes 4 x 4.
    ASSERT_EQ(graphics.DrawImage(&image, Gdiplus::Rect(10, 5, 16, 8), 2, 1, 4, 2, Gdiplus::UnitPixel),
              Gdiplus::Ok);
  }
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Dividing by 4 maps a pane pixel back to its source: x = 5, y = 6 is pane pixel (15, 11)
      // and comes from source pixel (2 + 1, 1 + 1) = (3, 2).
      EXPECT_EQ(pane.pixel(10 + x, 5 + y) & 0xFFFFFF,
                ztc::imaging::testing::ExpectedColour(spec, 2 + x / 4, 1 + y / 4));
    }
  }
  // The drawing covers columns 10 to 25 and rows 5 to 12; these two pixels lie directly left and
  // right of it and must still be black.
  EXPECT_EQ(pane.pixel(9, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(pane.pixel(26, 12) & 0xFFFFFF, 0u);
}

/*
 * Checks the code-stream search, the refusal of bad files and the colour choices of ToPicture, all
 * on data built in memory. Box and Join assemble small JP2 files whose box lengths may be wrong on
 * purpose, while Plane makes uniform components, so the picture tests need no decoding.
 */
#include <gtest/gtest.h>

#include "Tools/Viewer/FrameFileDecoder.h"
#include "Tools/Viewer/FramePicture.h"

using namespace viewer;
using Bytes = std::vector<std::uint8_t>;

namespace {

const Bytes kSignature = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
// Starts with SOC and SIZ, which is enough for FindCodeStream, but is too short to decode.
const Bytes kCodeStream = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29, 0x01, 0x02};

// Writes length as given, without checking it against content, so that a test can state 0, 1 or a
// length beyond the file.
Bytes Box(std::uint32_t length, const char type[4], const Bytes& content) {
  Bytes box = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
               static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  for (int i = 0; i < 4; ++i) box.push_back(static_cast<std::uint8_t>(type[i]));
  for (std::uint8_t byte : content) box.push_back(byte);
  return box;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One flat component; dy stays 1 and precision 8 unless the test changes them.
DecodedComponent Plane(int width, int height, int dx, int value) {
  DecodedComponent c;
  c.width = width;
  c.height = height;
  c.dx = dx;
  c.samples.assign(static_cast<std::size_t>(width) * height, value);
  return c;
}

}  // namespace

// The offset 40 is 12 bytes of signature, 20 of jp2h and 8 of box header. The last case has a
// 16-byte header, so 48, and its 64-bit length 24 covers that header and the 8 bytes of
// code-stream.
TEST(FrameFileDecoder, FindsTheCodeStreamByContentWhateverTheBoxLengthsSay) {
  const Bytes header = Box(20, "jp2h", Bytes(12, 0));
  const struct {
    Bytes file;
    std::size_t offset;
    const char* format;
  } cases[] = {
      {kCodeStream, 0, "J2C"},
      {Join({kSignature, header, Box(0, "jp2c", kCodeStream)}), 40, "JP2"},       // runs to the end
      {Join({kSignature, header, Box(100000, "jp2c", kCodeStream)}), 40, "JP2"},  // longer than the file
      {Join({kSignature, header, Box(1, "jp2c", Join({{0, 0, 0, 0, 0, 0, 0, 24}, kCodeStream}))}), 48, "JP2"},
  };
  for (const auto& c : cases) {
    std::size_t offset = 0, length = 0;
    std::string format, error;
    ASSERT_TRUE(FindCodeStream(c.file, offset, length, format, error)) << error;
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(length, kCodeStream.size());
    EXPECT_EQ(format, c.format);
  }
}

TEST(FrameFileDecoder, RefusesFilesWithoutACodeStream) {
  // In turn: nothing at all, too short for the SOC and SIZ test, no signature, boxes that end
  // without a jp2c, and a length that stops the walk.
  const Bytes cases[] = {
      {},
      {0xFF, 0x4F},
      {'D', 'U', 'M', 'P', 0, 0, 0, 1},
      Join({kSignature, Box(20, "jp2h", Bytes(12, 0))}),
      Join({kSignature, Box(4, "jp2h", {})}),  // a box shorter than its header
  };
  for (const Bytes& file : cases) {
    std::size_t offset = 0, length = 0;
    std::string format, error;
    EXPECT_FALSE(FindCodeStream(file, offset, length, format, error));
    EXPECT_FALSE(error.empty());
    DecodedFrame frame;
    EXPECT_FALSE(DecodeFrameFile(file, frame, error));
  }
  DecodedFrame frame;
  std::string error;
  // The search accepts this file, so the refusal has to come from OpenJPEG.
  EXPECT_FALSE(DecodeFrameFile(Join({kCodeStream, Bytes(20, 0)}), frame, error));  // a broken SIZ
}

TEST(FramePicture, GreyFalseColourYCbCrAndRgbByComponents) {
  DecodedFrame grey;
  grey.components = {Plane(4, 2, 1, 77)};
  EXPECT_EQ(ToPicture(grey).pixel(3, 1), qRgb(77, 77, 77));

  DecodedFrame chroma;  // two components: Cb and Cr around a mid-grey luma
  chroma.components = {Plane(2, 2, 2, 128), Plane(2, 2, 2, 200)};
  const QImage chromaPicture = ToPicture(chroma);
  EXPECT_EQ(chromaPicture.size(), QSize(2, 2));
  // Luma 128 and Cr 200 give red 128 + 1.402 * 72 = 229 and green 128 - 0.714136 * 72 = 77; the
  // neutral Cb leaves blue at 128.
  EXPECT_EQ(chromaPicture.pixel(0, 0), qRgb(229, 77, 128));

  DecodedFrame merged;  // 4:2:2: chroma at half width, each sample serving two pixels
  merged.components = {Plane(4, 2, 1, 100), Plane(2, 2, 2, 128), Plane(2, 2, 2, 128)};
  // Cr differs between the two columns, so pixels 0 and 1 share 60 while pixel 2 gets 200.
  merged.components[2].samples = {60, 200, 60, 200};
  const QImage picture = ToPicture(merged);
  EXPECT_EQ(picture.size(), QSize(4, 2));
  EXPECT_EQ(picture.pixel(0, 0), picture.pixel(1, 0));
  EXPECT_EQ(picture.pixel(2, 0), qRgb(201, 49, 100));
  EXPECT_NE(picture.pixel(1, 0), picture.pixel(2, 0));

  DecodedFrame rgb;
  rgb.components = {Plane(2, 2, 1, 10), Plane(2, 2, 1, 20), Plane(2, 2, 1, 30)};
  // No component is sub-sampled, so the values pass through as RGB without conversion.
  EXPECT_EQ(ToPicture(rgb).pixel(1, 1), qRgb(10, 20, 30));

  DecodedFrame deep;  // 12-bit signed samples scale to 8 bits
  deep.components = {Plane(1, 1, 1, 0)};
  deep.components[0].precision = 12;
  deep.components[0].isSigned = true;
  // A signed 0 is the middle of the range, so it must come out as mid-grey and not black.
  EXPECT_EQ(ToPicture(deep).pixel(0, 0), qRgb(128, 128, 128));
}

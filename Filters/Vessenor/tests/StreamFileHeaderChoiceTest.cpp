/*
 * Checks the header choice against a table of hand-built samples, and the mode lookup against a
 * few picture sizes. Each table row gives the expected header and flags, and an empty header
 * stands for a refusal. The helpers build a sample with a real header and a media type with a real
 * format block, so both functions run on data laid out as in a connection.
 */
#include "Filters/Vessenor/StreamFileHeaderChoice.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Filters/Common/NrwHeader.h"
#include "Platform/Formats/FormatGuids.h"
#include "Platform/Formats/VideoFormats.h"

namespace {

// The header is copied over the first 16 filler bytes, and then the last sync byte is overwritten,
// so one helper makes samples of either field.
std::vector<BYTE> NrwSample(BYTE mode, std::size_t payload, BYTE field = kNrwFirstField) {
  std::vector<BYTE> bytes(16 + payload, 0x11);
  const tNrwHeader header = MakeNrwHeader(1, mode, std::span<const BYTE>(bytes).subspan(16));
  std::memcpy(bytes.data(), &header, 16);
  bytes[3] = field;
  return bytes;
}

CMediaType VideoType(LONG width, LONG height) {
  CMediaType type(&MEDIATYPE_Video);
  type.SetFormatType(&FORMAT_VideoInfo2);
  VIDEOINFOHEADER2 header{};
  header.bmiHeader.biWidth = width;
  header.bmiHeader.biHeight = height;
  type.SetFormat(reinterpret_cast<const BYTE*>(&header), sizeof header);
  return type;
}

}  // namespace

TEST(StreamFileHeaderChoice, ByTheFirstSampleWithBytes) {
  const std::vector<BYTE> compressed0 = {'D', 'U', 'M', 'P', 0, 0, 0, 0};
  const std::vector<BYTE> compressed6 = {'D', 'U', 'M', 'P', 0, 0, 0, 6};
  const std::vector<BYTE> compressed8 = {'D', 'U', 'M', 'P', 0, 0, 0, 8};
  struct Case {
    const char* what;
    std::vector<BYTE> sample;
    std::vector<BYTE> header;  // empty: refused
    bool locked, stripAllowed;
  };
  std::vector<BYTE> codeStream = {0xFF, 0x4F, 0xFF, 0x51, 0, 0x2F};
  std::vector<BYTE> jp2 = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A, 0, 0, 0, 0x14};
  std::vector<BYTE> notJp2 = jp2;
  // Only the last signature byte is broken, so a comparison of fewer than 12 bytes would let this
  // sample pass.
  notJp2[11] = 0;
  std::vector<BYTE> notWhole = {0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 1};  // a header's start, but only 8 bytes
  std::vector<BYTE> twoFf(32, 0xFF);                                  // white pixels, not a header
  twoFf[2] = 0x10;
  const Case cases[] = {
      {"NRW Header, one segment", NrwSample(0, 40), compressed0, false, true},
      {"NRW Header, second field", NrwSample(0, 40, kNrwSecondField), compressed0, false, true},
      {"two-segment 720p", NrwSample(6, 40), compressed6, true, false},
      {"bare code-stream", codeStream, compressed8, false, false},
      {"bare JP2 file", jp2, compressed8, false, false},
      {"a JP2 signature's start only", notJp2, {}, false, false},
      {"short sample with a header's start", notWhole, {}, false, false},
      {"pixels starting FF FF", twoFf, {}, false, false},
      {"raw frame", std::vector<BYTE>(64, 0x00), {}, false, false},
  };
  for (const Case& c : cases) {
    // Mode 8 differs from the modes 0 and 6 in the sample headers, so a mode taken from the wrong
    // place shows in the last header byte.
    const auto choice = ChooseStreamFileHeader(c.sample, 8);
    ASSERT_TRUE(choice) << c.what;
    EXPECT_EQ(choice->refused, c.header.empty()) << c.what;
    EXPECT_EQ(choice->header, c.header) << c.what;
    EXPECT_EQ(choice->stripLocked, c.locked) << c.what;
    EXPECT_EQ(choice->stripAllowed, c.stripAllowed) << c.what;
  }
  EXPECT_FALSE(ChooseStreamFileHeader({}, 0));
}

TEST(StreamFileHeaderChoice, VideoModeOfTheConnectionFormat) {
  EXPECT_EQ(VideoModeOfFormat(VideoType(720, 244)), 0);
  // A negative height marks a top-down picture; its size is still 720 x 288.
  EXPECT_EQ(VideoModeOfFormat(VideoType(720, -288)), 1);
  EXPECT_EQ(VideoModeOfFormat(VideoType(720, 480)), 8);
  EXPECT_EQ(VideoModeOfFormat(VideoType(720, 576)), 9);
  EXPECT_EQ(VideoModeOfFormat(VideoType(64, 48)), 4);
  EXPECT_EQ(VideoModeOfFormat(CMediaType(&MEDIATYPE_Video)), 4);
}

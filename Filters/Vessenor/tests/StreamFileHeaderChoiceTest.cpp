/*
 * Checks the header choice with a table of first samples, each with the exact header bytes and the
 * two strip flags expected, and then with a raw format supplied by the upstream callback. A second
 * test checks the mapping from picture size to video mode. The helpers build samples and media
 * types in memory, so no filter or file is involved.
 */
#include "Filters/Vessenor/StreamFileHeaderChoice.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Filters/Common/NrwHeader.h"
#include "Platform/Formats/FormatGuids.h"
#include "Platform/Formats/VideoFormats.h"

namespace {

// The header is made over the payload that follows it and then copied in front. Byte 3 is
// overwritten last, so a case can choose the first or the second field's sync.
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
  // The default format 720, 244, 1, 0 appears as big-endian 16-bit values: 720 is 02 D0 and 244 is
  // 00 F4.
  const std::vector<BYTE> rawDefault = {'D',  'U',  'M',  'P',  0xFF, 0,    0, 4,
                                        0x02, 0xD0, 0x00, 0xF4, 0x00, 0x01, 0, 0};
  struct Case {
    const char* what;
    std::vector<BYTE> sample;
    std::vector<BYTE> header;
    bool locked, stripAllowed;
  };
  std::vector<BYTE> codeStream = {0xFF, 0x4F, 0xFF, 0x51, 0, 0x2F};
  std::vector<BYTE> notWhole = {0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 1};  // a header's start, but only 8 bytes
  std::vector<BYTE> twoFf(32, 0xFF);                                  // white pixels, not a header
  // The third byte breaks the FF FF FF sync, and the second is not 4F, so both compressed tests
  // fail.
  twoFf[2] = 0x10;
  const Case cases[] = {
      {"NRW Header, one segment", NrwSample(0, 40), compressed0, false, true},
      {"NRW Header, second field", NrwSample(0, 40, kNrwSecondField), compressed0, false, true},
      {"two-segment 720p", NrwSample(6, 40), compressed6, true, false},
      {"bare code-stream", codeStream, compressed8, false, false},
      {"short sample with a header's start", notWhole, rawDefault, false, false},
      {"pixels starting FF FF", twoFf, rawDefault, false, false},
      {"raw frame", std::vector<BYTE>(64, 0x00), rawDefault, false, false},
  };
  for (const Case& c : cases) {
    // The connection's mode is 8, which no sample header in the table carries, so a mode 8 result
    // can come only from the connection. The callback gives nothing, which brings in the default
    // raw format.
    const auto choice = ChooseStreamFileHeader(c.sample, 8, [] { return std::nullopt; });
    ASSERT_TRUE(choice) << c.what;
    EXPECT_EQ(choice->header, c.header) << c.what;
    EXPECT_EQ(choice->stripLocked, c.locked) << c.what;
    EXPECT_EQ(choice->stripAllowed, c.stripAllowed) << c.what;
  }
  // The empty sample returns before the callback is looked at, so a null one does no harm.
  EXPECT_FALSE(ChooseStreamFileHeader({}, 0, nullptr));

  const auto board = ChooseStreamFileHeader(std::vector<BYTE>(64, 0), 4, [] {
    return std::optional<tRawFrameFormat>(tRawFrameFormat{1280, 720, 0x0115, 0x30});
  });
  // 1280 becomes 05 00 and 0x0115 becomes 01 15, so swapped bytes would be noticed.
  const std::vector<BYTE> rawBoard = {'D',  'U',  'M',  'P',  0xFF, 0,    0, 4,
                                      0x05, 0x00, 0x02, 0xD0, 0x01, 0x15, 0, 0x30};
  EXPECT_EQ(board->header, rawBoard);
}

TEST(StreamFileHeaderChoice, VideoModeOfTheConnectionFormat) {
  EXPECT_EQ(VideoModeOfFormat(VideoType(720, 244)), 0);
  EXPECT_EQ(VideoModeOfFormat(VideoType(720, -288)), 1);
  EXPECT_EQ(VideoModeOfFormat(VideoType(720, 480)), 8);
  EXPECT_EQ(VideoModeOfFormat(VideoType(720, 576)), 9);
  EXPECT_EQ(VideoModeOfFormat(VideoType(64, 48)), 4);
  // With no format block the width stays 0, which gives the custom size mode.
  EXPECT_EQ(VideoModeOfFormat(CMediaType(&MEDIATYPE_Video)), 4);
}

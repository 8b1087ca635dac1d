/*
 * Checks the video data ranges that MakeDataRange builds from a range kind and a coding, and the
 * order of the pin lists made of such ranges. The expected numbers show which fields follow the
 * kind, such as size and frame time, and which follow the coding, such as the subtype. Some depend
 * on both, for example the bit count and the fixed-size flag, so a change to one combination needs
 * a look at the others.
 */
#include <gtest/gtest.h>

#include "Include/DataRanges.h"

TEST(DataRanges, CompressedNtscFieldRange) {
  const KS_DATARANGE_VIDEO2 range = MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed);
  EXPECT_EQ(range.DataRange.FormatSize, 320u);
  EXPECT_EQ(range.DataRange.MajorFormat, KSDATAFORMAT_TYPE_VIDEO);
  EXPECT_EQ(range.DataRange.SubFormat, MEDIASUBTYPE_J2kCompressed);
  EXPECT_EQ(range.DataRange.Specifier, KSDATAFORMAT_SPECIFIER_VIDEOINFO2);
  // The capabilities carry FORMAT_VideoInfo although the specifier of the same range is the
  // VIDEOINFO2 one; the two are set independently.
  EXPECT_EQ(range.ConfigCaps.guid, FORMAT_VideoInfo);
  EXPECT_EQ(range.ConfigCaps.VideoStandard, 0x1u);
  EXPECT_EQ(range.ConfigCaps.InputSize.cy, 480);
  EXPECT_EQ(range.ConfigCaps.MaxOutputSize.cy, 244);
  // Intervals count 100 ns units: 166833 is about 16.68 ms, or 59.94 fields per second.
  EXPECT_EQ(range.ConfigCaps.MinFrameInterval, 166833);
  EXPECT_EQ(range.ConfigCaps.MaxBitsPerSecond, 331776000);
  EXPECT_EQ(range.VideoInfoHeader.dwBitRate, 331776000u);
  EXPECT_EQ(range.VideoInfoHeader.dwInterlaceFlags, 0x23u);
  EXPECT_EQ(range.VideoInfoHeader.bmiHeader.biSize, 40u);
  EXPECT_EQ(range.VideoInfoHeader.bmiHeader.biBitCount, 24);
  // 702720 is 720 x 244 x 4, so the size allows four bytes per pixel and does not follow from the
  // bit count of 24.
  EXPECT_EQ(range.VideoInfoHeader.bmiHeader.biSizeImage, 702720u);
  EXPECT_EQ(range.bFixedSizeSamples, 0);
}

TEST(DataRanges, UncompressedVariants) {
  const KS_DATARANGE_VIDEO2 ntscFrame = MakeDataRange(eRangeKind::NtscFrame, eRangeCoding::Yuy2);
  EXPECT_EQ(ntscFrame.DataRange.SubFormat, MEDIASUBTYPE_YUY2);
  // With the same YUY2 coding, the NTSC frame range has fixed-size samples while the PAL field
  // range below does not.
  EXPECT_EQ(ntscFrame.bFixedSizeSamples, 1);
  EXPECT_EQ(ntscFrame.VideoInfoHeader.AvgTimePerFrame, 333333);
  EXPECT_EQ(ntscFrame.ConfigCaps.VideoStandard, 0u);
  EXPECT_EQ(ntscFrame.VideoInfoHeader.bmiHeader.biCompression, MAKEFOURCC('Y', 'U', 'Y', '2'));
  EXPECT_EQ(ntscFrame.VideoInfoHeader.bmiHeader.biSizeImage, 720u * 480u * 2u);

  const KS_DATARANGE_VIDEO2 palField = MakeDataRange(eRangeKind::PalField, eRangeCoding::Yuy2);
  EXPECT_EQ(palField.bFixedSizeSamples, 0);
  EXPECT_EQ(palField.VideoInfoHeader.bmiHeader.biBitCount, 16);
  // 200000 units of 100 ns are 20 ms, the time of one field at 50 fields per second.
  EXPECT_EQ(palField.VideoInfoHeader.AvgTimePerFrame, 200000);

  const KS_DATARANGE_VIDEO2 hd = MakeDataRange(eRangeKind::Field1080i, eRangeCoding::Yuy2);
  EXPECT_EQ(hd.DataRange.SubFormat, MEDIASUBTYPE_YUY2);
  // The 1080i range keeps the YUY2 subtype, but its header has 24 bits, compression 0 and two
  // planes, so the header alone does not identify the coding.
  EXPECT_EQ(hd.VideoInfoHeader.bmiHeader.biBitCount, 24);
  EXPECT_EQ(hd.VideoInfoHeader.bmiHeader.biCompression, 0u);
  EXPECT_EQ(hd.VideoInfoHeader.bmiHeader.biPlanes, 2);

  const KS_DATARANGE_VIDEO2 raw = MakeDataRange(eRangeKind::NtscField, eRangeCoding::Raw);
  EXPECT_EQ(raw.DataRange.SubFormat, MEDIASUBTYPE_RawFrames);
  EXPECT_EQ(raw.VideoInfoHeader.bmiHeader.biSizeImage, 720u * 244u * 2u);
}

TEST(DataRanges, Range720pCapsGuidAndBitRateDependOnCoding) {
  const struct {
    eRangeCoding coding;
    GUID capsGuid;
    DWORD bitRate;
  } cases[] = {{eRangeCoding::Compressed, FORMAT_VideoInfo, 884736000},
               {eRangeCoding::Compressed2, FORMAT_VideoInfo2, 1769472000},
               {eRangeCoding::Yuy2, FORMAT_VideoInfo2, 1769472000}};
  // The higher rate is 1280 x 720 x 60 x 32 = 1769472000 and the compressed one half of that, with
  // 16 bits per pixel. The minimum rate stays the same for these codings.
  for (const auto& c : cases) {
    const KS_DATARANGE_VIDEO2 range = MakeDataRange(eRangeKind::Frame720p, c.coding);
    EXPECT_EQ(range.ConfigCaps.guid, c.capsGuid);
    EXPECT_EQ(range.VideoInfoHeader.dwBitRate, c.bitRate);
    EXPECT_EQ(range.ConfigCaps.MinBitsPerSecond, 245760);
  }
}

// Positions matter here, not just membership: render entry 3 has 720 lines, and entry 4 starts
// again at 480 lines with the JP2 subtype.
TEST(DataRanges, PinListsInOrder) {
  const auto render = RenderInputRanges();
  EXPECT_EQ(render[3].VideoInfoHeader.bmiHeader.biHeight, 720);
  EXPECT_EQ(render[4].DataRange.SubFormat, MEDIASUBTYPE_J2kCompressed2);
  EXPECT_EQ(render[4].VideoInfoHeader.bmiHeader.biHeight, 480);
  EXPECT_EQ(render[11].DataRange.SubFormat, MEDIASUBTYPE_J2kCompressed);
  EXPECT_EQ(render[11].VideoInfoHeader.bmiHeader.biHeight, 576);

  const auto codec = CodecInputRanges();
  EXPECT_EQ(codec[0].DataRange.SubFormat, MEDIASUBTYPE_YUY2);
  EXPECT_EQ(codec[12].VideoInfoHeader.bmiHeader.biWidth, 1920);
  EXPECT_EQ(codec[15].VideoInfoHeader.bmiHeader.biWidth, 1280);
  EXPECT_EQ(codec[18].DataRange.SubFormat, MEDIASUBTYPE_RawFrames);
}

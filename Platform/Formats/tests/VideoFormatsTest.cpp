/*
 * Fills format records through their named fields and reads them back as 32-bit words at fixed
 * byte offsets, so a field that moves through padding or reordering fails here although the code
 * still compiles.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Formats/KsDataFormats.h"

namespace {

template <typename T>
DWORD DwordAt(const T& record, std::size_t offset) {
  DWORD value;
  // Copying the bytes avoids an aliased or misaligned read of the record.
  std::memcpy(&value, reinterpret_cast<const BYTE*>(&record) + offset, sizeof value);
  return value;
}

}  // namespace

// The driver hands whole ranges to user mode as bytes; the nested blocks must land where the peer looks.
TEST(VideoFormats, VideoRange2NestsBlocksAtWindowsOffsets) {
  KS_DATARANGE_VIDEO2 range{};
  range.DataRange.FormatSize = sizeof range;
  range.ConfigCaps.MinFrameInterval = 0x11111111;
  range.VideoInfoHeader.AvgTimePerFrame = 333667;
  range.VideoInfoHeader.dwPictAspectRatioX = 4;
  range.VideoInfoHeader.bmiHeader.biSize = 40;
  range.VideoInfoHeader.bmiHeader.biWidth = 720;
  range.VideoInfoHeader.bmiHeader.biSizeImage = 0xABCD;

  // Each sum is a block's start plus a field's offset in it: the bitmap header starts at 208 + 72
  // = 280, and biWidth follows its 4-byte biSize at 284.
  EXPECT_EQ(DwordAt(range, 0), 320u);
  EXPECT_EQ(DwordAt(range, 80 + 104), 0x11111111u);
  EXPECT_EQ(DwordAt(range, 208 + 40), 333667u);
  EXPECT_EQ(DwordAt(range, 208 + 56), 4u);
  EXPECT_EQ(DwordAt(range, 208 + 72), 40u);
  EXPECT_EQ(DwordAt(range, 208 + 76), 720u);
  EXPECT_EQ(DwordAt(range, 208 + 92), 0xABCDu);
}

TEST(VideoFormats, DataFormatVideoInfoFollowsItsHeader) {
  KS_DATAFORMAT_VIDEOINFOHEADER format{};
  format.VideoInfoHeader.bmiHeader.biHeight = 480;
  EXPECT_EQ(DwordAt(format, 64 + 48 + 8), 480u);
}

/*
 * Compares the format offered for the modes in the table with a second copy of the values, read
 * back through Header(), so a deliberate change to a row has to be made in both places. The second
 * test covers modes without a row, which must leave the block zero and the rate at its default.
 */
#include "Filters/Ostrelle/NetSourceFormat.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(NetSourceFormat, FillsTheFormatBlockByVideoMode) {
  struct Row {
    BYTE mode;
    int rate;
    LONG width, height;
    WORD planes;
    DWORD bitRate;
    REFERENCE_TIME avg;
    DWORD interlace, aspectX, aspectY, image;
    // Does not come from the mode table but from IsTwoSegmentVideoMode, so it checks that the two
    // agree on the modes.
    bool twoSegment;
  } rows[] = {
      {0, 60, 720, 244, 1, 331776000, 166833, 0x23, 4, 3, 702720, false},
      {1, 50, 720, 288, 1, 398131200, 333666, 0x23, 4, 3, 829440, false},
      {2, 60, 1920, 540, 2, 1990656000, 333666, 0x23, 16, 9, 4147200, true},
      {3, 60, 1920, 540, 2, 1990656000, 333666, 0x23, 16, 9, 4147200, true},
      {5, 60, 1280, 720, 2, 884736000, 333667, 0, 16, 9, 3686400, true},
      {6, 60, 1280, 720, 2, 884736000, 333667, 0, 16, 9, 3686400, true},
      {8, 30, 720, 480, 1, 331776000, 166833, 0, 4, 3, 691200, false},
      {9, 25, 720, 576, 1, 398131200, 166833, 0, 4, 3, 1658880, false},
  };
  for (const Row& r : rows) {
    const tNetSourceFormat format = NetSourceFormatFor(r.mode);
    const VIDEOINFOHEADER2 h = format.Header();
    SCOPED_TRACE(static_cast<int>(r.mode));
    EXPECT_EQ(format.pacingRate, r.rate);
    EXPECT_EQ(format.twoSegment, r.twoSegment);
    // Written as a number rather than sizeof, so that a change in the structure's layout shows.
    EXPECT_EQ(h.bmiHeader.biSize, 40u);
    EXPECT_EQ(h.bmiHeader.biWidth, r.width);
    EXPECT_EQ(h.bmiHeader.biHeight, r.height);
    EXPECT_EQ(h.bmiHeader.biPlanes, r.planes);
    EXPECT_EQ(h.bmiHeader.biBitCount, 24);
    EXPECT_EQ(h.bmiHeader.biCompression, 0u);
    EXPECT_EQ(h.bmiHeader.biSizeImage, r.image);
    EXPECT_EQ(h.dwBitRate, r.bitRate);
    EXPECT_EQ(h.AvgTimePerFrame, r.avg);
    EXPECT_EQ(h.dwInterlaceFlags, r.interlace);
    EXPECT_EQ(h.dwPictAspectRatioX, r.aspectX);
    EXPECT_EQ(h.dwPictAspectRatioY, r.aspectY);
    // One of the fields that the code does not set, which must read back as zero.
    EXPECT_EQ(h.rcSource.right, 0);
  }
}

TEST(NetSourceFormat, ModesWithoutAPictureLeaveTheBlockZero) {
  // 4 and 7 are gaps in the table, 10 is the first code after its end and 255 the largest BYTE.
  for (const BYTE mode : {BYTE{4}, BYTE{7}, BYTE{10}, BYTE{255}}) {
    const tNetSourceFormat format = NetSourceFormatFor(mode);
    EXPECT_EQ(format.pacingRate, 60);
    EXPECT_TRUE(std::all_of(format.block.begin(), format.block.end(), [](BYTE b) { return b == 0; }));
  }
}

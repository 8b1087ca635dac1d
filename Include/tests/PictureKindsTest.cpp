/*
 * Tests the constant table of picture kinds through its own look-ups. The first test walks every
 * row, expects the look-ups to lead back to that same row by address, and checks that the row's
 * fields agree with each other and with the video mode helpers. The other two cover keys that
 * belong to no kind and keys shared by several, where table order decides the answer.
 */
#include <gtest/gtest.h>

#include "Include/PictureKinds.h"

// Every row is found again by each name it goes by.
TEST(PictureKinds, EachRowIsFoundByItsModesSizeFunctionsAndDemoFormat) {
  for (int i = 0; i < kPictureKindCount; ++i) {
    const tPictureKind& kind = kPictureKinds[i];
    SCOPED_TRACE(i);
    // PictureKindOf indexes the table by the enum value, so the rows must stand in enum order.
    EXPECT_EQ(static_cast<int>(kind.rangeKind), i);
    EXPECT_EQ(&PictureKindOf(kind.rangeKind), &kind);
    EXPECT_EQ(PictureKindOfMode(kind.chip0Mode), &kind);
    EXPECT_EQ(PictureKindOfMode(kind.chip1Mode), &kind);
    EXPECT_EQ(PictureKindOfSize(kind.width, kind.height), &kind);
    EXPECT_EQ(PictureKindOfHeight(kind.height), &kind);
    EXPECT_EQ(PictureKindOfDemoFormat(kind.demoFormat), &kind);
    EXPECT_EQ(kind.twoSegment, IsTwoSegmentVideoMode(kind.chip0Mode));
    EXPECT_EQ(kind.twoSegment, kind.chip0Mode != kind.chip1Mode);
    // A field is (about) half its frame; a frame is the whole of it.
    EXPECT_EQ(kind.interlaced, kind.height < kind.inputHeight);
    // Not an equality: an NTSC field has 244 lines, while half of 480 is 240.
    EXPECT_LE(kind.inputHeight / 2, kind.height);
    // Chroma is on chip 0, luma on chip 1.
    EXPECT_EQ(IsChromaVideoMode(kind.chip0Mode), kind.twoSegment);
    // A function finds the field kind of the ones it serves, which has the same function codes.
    for (ULONG function : {kind.captureFunction, kind.renderFunction}) {
      // Codes are compared instead of addresses, as the NTSC frame's function 4 leads to the NTSC
      // field row.
      const tPictureKind* served = PictureKindOfFunction(function);
      ASSERT_NE(served, nullptr);
      EXPECT_EQ(served->captureFunction, kind.captureFunction);
      EXPECT_EQ(served->renderFunction, kind.renderFunction);
      EXPECT_TRUE(served->interlaced || !kind.interlaced);
    }
  }
}

TEST(PictureKinds, NamesOfNoKindFindNothing) {
  struct Case {
    const char* what;
    const tPictureKind* found;
  };
  // 720 x 720 joins a width and a height of different rows; 2 is a decodeFunction, which the
  // function look-up does not compare.
  const Case cases[] = {
      {"custom mode", PictureKindOfMode(VIDEOMODE_CUSTOM)},
      {"reserved mode", PictureKindOfMode(VIDEOMODE_RESERVED)},
      {"mode 10", PictureKindOfMode(10)},
      {"720 x 720", PictureKindOfSize(720, 720)},
      {"1920 x 1080", PictureKindOfSize(1920, 1080)},
      {"height 242", PictureKindOfHeight(242)},
      {"idle function", PictureKindOfFunction(0)},
      {"encode function", PictureKindOfFunction(1)},
      {"decode function", PictureKindOfFunction(2)},
      {"capture at 25 function", PictureKindOfFunction(12)},
      {"demo format 6", PictureKindOfDemoFormat(6)},
      {"demo format -1", PictureKindOfDemoFormat(-1)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, nullptr) << c.what;
}

// Four rows are 720 wide, so the order of the table settles which one is found.
TEST(PictureKinds, AWidthFindsItsFirstKind) {
  EXPECT_EQ(PictureKindOfWidth(720)->rangeKind, eRangeKind::NtscField);
  EXPECT_EQ(PictureKindOfWidth(1920)->rangeKind, eRangeKind::Field1080i);
  EXPECT_EQ(PictureKindOfWidth(1280)->rangeKind, eRangeKind::Frame720p);
  EXPECT_EQ(PictureKindOfWidth(640), nullptr);
  EXPECT_EQ(PictureKindOfFunction(4)->rangeKind, eRangeKind::NtscField);
  EXPECT_EQ(PictureKindOfFunction(9)->rangeKind, eRangeKind::PalField);
}

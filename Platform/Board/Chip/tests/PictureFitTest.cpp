#include "Platform/Board/Chip/PictureFit.h"

#include <gtest/gtest.h>

#include "Include/PictureKinds.h"

// The chip keeps its own geometry; it must code each kind's video modes at the size the driver and the
// filters give that kind, whatever the source.
TEST(PictureFit, EachKindsModesCodeTheKindsPicture) {
  const board::VideoTiming source{1024, 768, false, 400000};
  for (const tPictureKind& kind : kPictureKinds) {
    for (BYTE mode : {kind.chip0Mode, kind.chip1Mode}) {
      SCOPED_TRACE(static_cast<int>(mode));
      const board::ModeGeometry geometry = board::GeometryOf(mode, source);
      EXPECT_EQ(geometry.width, kind.width);
      EXPECT_EQ(geometry.height, kind.height);
      EXPECT_EQ(geometry.field, kind.interlaced);
      const board::ComponentSet expected = !kind.twoSegment          ? board::ComponentSet::Yuv422
                                           : IsChromaVideoMode(mode) ? board::ComponentSet::Chroma
                                                                     : board::ComponentSet::Luma;
      EXPECT_EQ(board::ComponentsOf(mode), expected);
    }
  }
}

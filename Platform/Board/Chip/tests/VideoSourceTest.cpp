// The connector sources: the test pattern's counter through fields and frames, and a raw video file.

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Board/Chip/RawFileVideoSource.h"
#include "Platform/Board/Chip/TestPatternSource.h"
#include "Platform/Testing/TestEnvironment.h"

namespace board {
namespace {

// Checks that a picture number leads to the right frame and field, using the counter drawn into
// the luma as the witness. The first test reads the counter from generated pictures, damages it
// and expects no value. The second writes generated frames to a file, plays them through
// RawFileVideoSource and reads the same counter back.
TEST(VideoSources, TestPatternCarriesItsFrameNumberInEveryStandard) {
  for (VideoStandard standard :
       {VideoStandard::Ntsc, VideoStandard::Pal, VideoStandard::Hd1080i, VideoStandard::Hd720p}) {
    const VideoTiming t = TimingOf(standard);
    const TestPatternSource source(standard);
    VideoPicture picture;
    // Picture 2469135 is field 1 of frame 1234567 when interlaced, since 2469135 / 2 leaves 1. A
    // progressive standard takes it as the frame number itself, with field 0.
    source.Picture(2 * 1234567 + 1, picture);
    const int height = t.interlaced ? t.height / 2 : t.height;
    EXPECT_EQ(picture.height, height);
    EXPECT_EQ(picture.field, t.interlaced ? 1 : 0);
    const std::uint32_t frame = t.interlaced ? 1234567 : 2 * 1234567 + 1;
    EXPECT_EQ(picture.frameNumber, frame);
    EXPECT_EQ(ReadFrameCounter(picture.y.data(), t.width, height, t.width, t.height), frame);
    // A flipped block breaks the check bits rather than reading a wrong number.
    const int bw = t.width / 32;
    // Inverts the leftmost 1/32 of every row, 22 samples at a width of 720, so the block is hit at
    // whatever height the counter sits.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < bw; ++x) picture.y[static_cast<std::size_t>(y) * t.width + x] ^= 0xFF;
    EXPECT_FALSE(ReadFrameCounter(picture.y.data(), t.width, height, t.width, t.height).has_value());
  }
  // The pattern moves: consecutive frames differ below the counter.
  VideoPicture a, b;
  TestPatternSource::RenderFrame(VideoStandard::Pal, 10, a);
  TestPatternSource::RenderFrame(VideoStandard::Pal, 11, b);
  // Skips the first 100 rows of 720 samples, so a changed counter alone cannot make the frames
  // differ.
  EXPECT_NE(std::vector<std::uint8_t>(a.y.begin() + 720 * 100, a.y.end()),
            std::vector<std::uint8_t>(b.y.begin() + 720 * 100, b.y.end()));
}

TEST(VideoSources, RawFileFramesLoopAndSplitIntoFields) {
  const auto path = ztc::testing::WorkDir() / "clip.yuy2";
  {
    std::ofstream out(path, std::ios::binary);
    for (int frame = 0; frame < 2; ++frame) {
      VideoPicture f;
      TestPatternSource::RenderFrame(VideoStandard::Ntsc, 40 + frame, f);
      // Each 4-byte group holds two luma samples and the Cb and Cr they share, so a 720x480 frame
      // takes 691200 bytes.
      for (std::size_t i = 0; i < f.y.size() / 2; ++i) {
        const char pixel[4] = {static_cast<char>(f.y[2 * i]), static_cast<char>(f.cb[i]),
                               static_cast<char>(f.y[2 * i + 1]), static_cast<char>(f.cr[i])};
        out.write(pixel, 4);
      }
    }
    out.write("xx", 2);  // a partial frame at the end is not played
  }
  const auto source = RawFileVideoSource::Open(path, VideoStandard::Ntsc);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->Frames(), 2u);
  VideoPicture field;
  // Picture 0 is field 0 of frame 40, picture 3 is field 1 of frame 41, and picture 4 wraps round
  // to field 0 of frame 40.
  for (std::uint64_t n : {0u, 3u, 4u}) {
    source->Picture(n, field);
    EXPECT_EQ(field.height, 240);
    EXPECT_EQ(field.field, static_cast<int>(n % 2));
    EXPECT_EQ(ReadFrameCounter(field.y.data(), 720, 240, 720, 480), 40 + (n / 2) % 2);
  }
  EXPECT_FALSE(RawFileVideoSource::Open(ztc::testing::WorkDir() / "missing.yuy2", VideoStandard::Pal));
  EXPECT_FALSE(RawFileVideoSource::Open(path, VideoStandard::Hd1080i));  // shorter than one frame
}

}  // namespace
}  // namespace board

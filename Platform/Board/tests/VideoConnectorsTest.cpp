// Video connectors: what the multiplexer and the video chips put on the chips' inputs, and where outputs go.

#include <gtest/gtest.h>

#include "Platform/Board/Chip/TestPatternSource.h"
#include "Platform/Board/tests/BoardTestSupport.h"

namespace board::testing {
namespace {

// Checks the video paths on both sides of the stub chips. On the input side, the multiplexer value
// written to 0x60C selects a connector, and the standard then comes from the video chip's
// registers or from the camera set in the configuration. On the output side, pictures delivered by
// the chips are counted per chip in the board's sink, and a delivery can also set a flag in the
// delivering chip's register 0x18.
TEST(VideoConnectorsTest, ChipInputsFollowTheMultiplexerAndTheProgrammedStandard) {
  struct Case {
    BoardVariant variant;
    std::uint8_t device, reg, value;  // what the driver programmed
    std::uint32_t mux;
    VideoStandard expected;
  };
  // Rows two and three program the same value; only the multiplexer differs, and with 8 the HD
  // module's 1080i replaces the programmed PAL.
  const Case cases[] = {
      {BoardVariant::TwoChipSd, 0x88, 0x00, 0x58, 1, VideoStandard::Ntsc},
      {BoardVariant::TwoChipSd, 0x88, 0x00, 0x88, 0, VideoStandard::Pal},
      {BoardVariant::HdModule, 0x88, 0x00, 0x88, 8, VideoStandard::Hd1080i},
      {BoardVariant::HdModule, 0, 0x00, 0x00, 8, VideoStandard::Hd720p},  // a 720p camera on the module
      {BoardVariant::HdVariant, 0x98, 0x2C, 0x01, 1, VideoStandard::Pal},
      {BoardVariant::HdVariant, 0x98, 0x2A, 0x05, 8, VideoStandard::Hd720p},
      {BoardVariant::HdVariant, 0x98, 0x2A, 0x07, 8, VideoStandard::Hd1080i},
  };
  BoardConfig camera720 = BoardConfig::ForVariant(BoardVariant::HdModule);
  camera720.hdModuleInput = VideoStandard::Hd720p;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(VariantName(c.variant)) + " mux " + std::to_string(c.mux));
    // Device 0 is a marker for the row that needs the 720p camera and programs no video chip.
    StubBoard board(c.device == 0 ? camera720 : BoardConfig::ForVariant(c.variant));
    if (c.device != 0) board.board.I2cDeviceAt(c.device)->Poke(c.reg, c.value);
    board.Bar1(0x60C, c.mux);
    for (StubChip* chip : board.chips) {
      ASSERT_TRUE(chip->input);
      EXPECT_EQ(chip->input->Standard(), c.expected);
    }
    VideoPicture picture;
    board.chips[1]->input->Picture(3, picture);
    const VideoTiming timing = TimingOf(c.expected);
    EXPECT_EQ(picture.width, timing.width);
    // An interlaced standard delivers single fields, so 1080 lines give a picture of 540, while
    // 720p keeps its full height.
    EXPECT_EQ(picture.height, timing.interlaced ? timing.height / 2 : timing.height);
  }
}

TEST(VideoConnectorsTest, ASourceSetByATestReplacesThePatternAndOutputsReachTheSink) {
  StubBoard board(BoardConfig::ForVariant(BoardVariant::HdModule));
  auto source = std::make_shared<TestPatternSource>(VideoStandard::Hd720p);
  board.board.SetVideoSource(EvaluationBoard::VideoInput::Sd, source);
  EXPECT_EQ(board.board.ActiveVideoSource(), source);
  board.Bar1(0x60C, 8);
  // The replacement belongs to the SD input alone, so switching to the module leaves it behind.
  EXPECT_NE(board.board.ActiveVideoSource(), source);

  VideoPicture picture;
  picture.Resize(1280, 720);
  board.chips[0]->output->Deliver(0, 5, picture);
  board.chips[1]->output->Deliver(1, 2, picture);
  // Delivered twice so that the two chips' counts differ and a mix-up between them would show.
  board.chips[1]->output->Deliver(1, 2, picture);
  const auto sink = board.board.DefaultVideoSink();
  EXPECT_EQ(sink->Count(0), 1u);
  EXPECT_EQ(sink->Count(1), 2u);
  ASSERT_TRUE(sink->Last(0));
  EXPECT_EQ(sink->Last(0)->videoMode, 5);
  EXPECT_EQ(board.Bar1(0x018), 0u);  // HD module disabled: no sync

  board.Bar1(0x70C, 1);
  board.chips[1]->output->Deliver(1, 2, picture);
  // 0x118 is chip 1's register 0x18. The same delivery now sets 0x800, because 1 was written to
  // 0x70C first.
  EXPECT_EQ(board.Bar1(0x118), 0x800u);
}

}  // namespace
}  // namespace board::testing

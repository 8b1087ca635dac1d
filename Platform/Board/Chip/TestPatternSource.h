#pragma once
// A moving test pattern on an input connector: scrolling colour bars over a luma ramp, with the source's
// frame number in a row of 32 black or white blocks near the top (24 bits of the number, then 8 check bits),
// big enough to survive lossy compression. ReadFrameCounter gets the number back from a decoded picture.

#include <chrono>
#include <cstdint>
#include <optional>

#include "Platform/Board/Chip/VideoTypes.h"

namespace board {

class TestPatternSource : public IVideoSource {
 public:
  explicit TestPatternSource(VideoStandard standard,
                             std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now());

  VideoStandard Standard() const override { return standard_; }
  std::chrono::steady_clock::time_point Epoch() const override { return epoch_; }
  void Picture(std::uint64_t n, VideoPicture& out) const override;

  // The whole frame with the given number, as the camera would show it (both fields woven).
  static void RenderFrame(VideoStandard standard, std::uint32_t frameNumber, VideoPicture& out);

 private:
  VideoStandard standard_;
  std::chrono::steady_clock::time_point epoch_;
};

// Reads the frame number from the luma plane of a picture of the given size. frameHeight is the height of
// the whole frame the picture belongs to: a field (height = frameHeight / 2) is read at half the line
// positions. The picture may have been padded at the bottom or cropped below the counter row. nullopt when
// the check bits do not match.
std::optional<std::uint32_t> ReadFrameCounter(const std::uint8_t* luma, int width, int height, int stride,
                                              int frameHeight);

}  // namespace board

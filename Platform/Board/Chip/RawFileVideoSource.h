#pragma once
// A raw video file on an input connector: whole frames of the standard's size in 8-bit YUY2 (Y0 U Y1 V),
// one after the other, played in a loop. An interlaced standard gives each frame's two fields in turn.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "Platform/Board/Chip/VideoTypes.h"

namespace board {

class RawFileVideoSource : public IVideoSource {
 public:
  // nullptr when the file cannot be read or holds no whole frame.
  static std::shared_ptr<RawFileVideoSource> Open(
      const std::filesystem::path& path, VideoStandard standard,
      std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now());

  VideoStandard Standard() const override { return standard_; }
  std::chrono::steady_clock::time_point Epoch() const override { return epoch_; }
  void Picture(std::uint64_t n, VideoPicture& out) const override;
  std::size_t Frames() const { return frames_; }

 private:
  RawFileVideoSource(VideoStandard standard, std::chrono::steady_clock::time_point epoch,
                     std::vector<std::uint8_t> data, std::size_t frames)
      : standard_(standard), epoch_(epoch), data_(std::move(data)), frames_(frames) {}

  const VideoStandard standard_;
  const std::chrono::steady_clock::time_point epoch_;
  const std::vector<std::uint8_t> data_;
  const std::size_t frames_;
};

}  // namespace board

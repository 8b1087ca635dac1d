#pragma once
// What sits on the board's video connectors: a source that a camera or player would be (a moving test
// pattern that is a function of the picture index, so tests can recompute any picture), and a sink that
// records what a monitor would show.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "Platform/Board/Chip/VideoTypes.h"

namespace board {

class BarPatternSource : public IVideoSource {
 public:
  explicit BarPatternSource(VideoStandard standard,
                            std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now());

  VideoStandard Standard() const override { return standard_; }
  std::chrono::steady_clock::time_point Epoch() const override { return epoch_; }
  // Colour bars that move one column of 8 pixels per picture, with the picture index in the first line.
  void Picture(std::uint64_t n, VideoPicture& out) const override;

 private:
  const VideoStandard standard_;
  const std::chrono::steady_clock::time_point epoch_;
};

class RecordingVideoSink : public IVideoSink {
 public:
  struct Delivery {
    int chip = 0;
    int videoMode = 0;
    VideoPicture picture;
  };

  void Deliver(int chip, int videoMode, const VideoPicture& picture) override;

  std::uint64_t Count(int chip) const;
  std::vector<Delivery> Recent() const;  // the last pictures delivered, oldest first

 private:
  static constexpr std::size_t kKept = 8;
  mutable std::mutex mutex_;  // guards the members below
  std::map<int, std::uint64_t> counts_;
  std::vector<Delivery> recent_;
};

}  // namespace board

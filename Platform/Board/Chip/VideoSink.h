#pragma once
// A video sink on an output connector: counts the pictures each chip delivers and keeps the last few.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "Platform/Board/Chip/VideoTypes.h"

namespace board {

class VideoSink : public IVideoSink {
 public:
  explicit VideoSink(std::size_t keep = 4) : keep_(keep) {}

  void Deliver(int chip, int videoMode, const VideoPicture& picture) override;

  struct Delivered {
    int chip = 0;
    int videoMode = 0;
    VideoPicture picture;
  };
  std::uint64_t Count() const;
  std::uint64_t Count(int chip) const;
  std::optional<Delivered> Last() const;
  std::optional<Delivered> Last(int chip) const;

 private:
  const std::size_t keep_;
  mutable std::mutex mutex_;
  std::deque<Delivered> last_;
  std::uint64_t count_[2] = {};
};

}  // namespace board

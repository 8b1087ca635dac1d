#pragma once
// Genlock of the chips that take pictures from one source: the first chip ready for a picture picks the
// latest complete one, and every other chip on the same source takes the same pictures in the same order,
// so that the luma and the chroma chip of a two-chip mode code the same frames with the same numbers even
// when they cannot keep up with the source.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Board/Chip/VideoTypes.h"

namespace board {

class PictureSchedule {
 public:
  // The schedule shared by every taker of the source's pictures in units of stride source pictures.
  static std::shared_ptr<PictureSchedule> For(const IVideoSource* source, int stride);

  // The next picture for consumer, given the index of the latest complete picture (-1: none yet);
  // nullopt when the consumer has taken every picture so far and no newer one is complete.
  std::optional<std::uint64_t> Next(const void* consumer, std::int64_t latestComplete);
  void Leave(const void* consumer);

 private:
  static constexpr std::uint64_t kMaxLag = 8;  // pictures; a consumer further behind skips ahead
  struct Pick {
    std::uint64_t sequence;
    std::uint64_t index;
  };
  std::mutex mutex_;
  std::deque<Pick> picks_;
  std::uint64_t nextSequence_ = 0;
  std::map<const void*, std::uint64_t> cursors_;  // next sequence each consumer takes
};

}  // namespace board

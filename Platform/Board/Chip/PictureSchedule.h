#pragma once
// Genlock of the chips that take pictures from one source, so that the luma and the chroma chip of a
// two-chip mode code the same frames, with the same numbers, in the same order, and hold the same ones for
// the host, even when they cannot keep up with the source:
// - a chip ready for a picture takes the oldest one that another chip picked and it has not coded yet;
// - when it has coded every pick, it picks the latest complete picture, but only once every other chip on
//   the source has coded every pick too (pictures that no chip picks are skipped by all);
// - a chip that joins starts with the picks the others may still hold for the host (their first picks, at
//   most a queue's worth back), since the pictures are a function of their index and can be coded late.

#include <chrono>
#include <cstddef>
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
  // queued: how many coded pictures a chip holds for the host at most.
  static std::shared_ptr<PictureSchedule> For(const IVideoSource* source, int stride, std::size_t queued);

  explicit PictureSchedule(std::size_t queued) : queued_(queued) {}

  // The next picture for consumer, given the index of the latest complete picture (-1: none yet); nullopt
  // when there is none to code now.
  std::optional<std::uint64_t> Next(const void* consumer, std::int64_t latestComplete);
  // A consumer that cannot take a picture now (its output is full) but still codes from this source.
  void Touch(const void* consumer);
  void Leave(const void* consumer);

 private:
  using Clock = std::chrono::steady_clock;
  // A consumer that has not been heard of for this long no longer holds the others back.
  static constexpr auto kStale = std::chrono::seconds(5);
  static constexpr std::size_t kHistory = 64;
  struct Consumer {
    std::uint64_t first = 0;  // the sequence number it started with
    std::uint64_t next = 0;   // the sequence number it takes next
    Clock::time_point seen;
  };
  struct Pick {
    std::uint64_t sequence;
    std::uint64_t index;
  };
  bool Active(const Consumer& c, Clock::time_point now) const { return now - c.seen < kStale; }

  const std::size_t queued_;
  std::mutex mutex_;  // guards the members below
  std::deque<Pick> picks_;
  std::uint64_t nextSequence_ = 0;
  std::map<const void*, Consumer> consumers_;
};

}  // namespace board

#pragma once
// Genlock of the chips that take pictures from one source, so that the luma and the chroma chip of a
// two-chip mode code the same frames, with the same numbers, in the same order, and hold the same ones for
// the host, even when they cannot keep up with the source:
// - a chip ready for a picture takes the oldest one that another chip picked and it has not coded yet;
// - when it has coded every pick, it picks the latest complete picture, but only once every other chip on
//   the source has coded every pick too (pictures that no chip picks are skipped by all);
// - a chip that joins shortly after another (the chips of a two-chip mode boot one after the other, and
//   the first may have coded several pictures by then) starts with that one's first pick, while the history
//   holds it, since the pictures are a function of their index and can be coded late; a chip that joins
//   others that have run for a while starts with the next new pick.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Board/Chip/VideoTypes.h"

namespace board {

class PictureSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // The schedule shared by every taker of the source's pictures in units of stride source pictures.
  static std::shared_ptr<PictureSchedule> For(const IVideoSource* source, int stride);

  // now: the time source (tests give their own).
  explicit PictureSchedule(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

  // The next picture for consumer, given the index of the latest complete picture (-1: none yet); nullopt
  // when there is none to code now.
  std::optional<std::uint64_t> Next(const void* consumer, std::int64_t latestComplete);
  // A consumer that cannot take a picture now (its output is full) but still codes from this source.
  void Touch(const void* consumer);
  void Leave(const void* consumer);

 private:
  // A consumer that has not been heard of for this long no longer holds the others back.
  static constexpr auto kStale = std::chrono::seconds(5);
  // Consumers that join within this time of each other were booted together (one boot after the other,
  // each with its firmware load and its wait for the boot code, which a loaded host stretches): the later
  // one starts with the first pick of the earlier one. A restart within this time of the last boot codes
  // again from that boot's first picture, both chips alike.
  static constexpr auto kBootedTogether = std::chrono::seconds(2);
  static constexpr std::size_t kHistory = 64;
  struct Consumer {
    std::uint64_t first = 0;  // the sequence number it started with
    std::uint64_t next = 0;   // the sequence number it takes next
    Clock::time_point joined;
    Clock::time_point seen;
  };
  struct Pick {
    std::uint64_t sequence;
    std::uint64_t index;
  };
  bool Active(const Consumer& c, Clock::time_point now) const { return now - c.seen < kStale; }

  const std::function<Clock::time_point()> now_;
  std::mutex mutex_;  // guards the members below
  std::deque<Pick> picks_;
  std::uint64_t nextSequence_ = 0;
  std::map<const void*, Consumer> consumers_;
};

}  // namespace board

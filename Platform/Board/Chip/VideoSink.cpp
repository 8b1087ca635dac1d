/*
 * Keeps delivered pictures in a bounded queue, newest at the back, beside running counts. One
 * mutex guards both, and readers get copies that later deliveries cannot change.
 */
#include "Platform/Board/Chip/VideoSink.h"

namespace board {

void VideoSink::Deliver(int chip, int videoMode, const VideoPicture& picture) {
  std::lock_guard lock(mutex_);
  // Any index other than 0 counts in slot 1, whereas Last(chip) compares the exact index.
  ++count_[chip == 0 ? 0 : 1];
  last_.push_back({chip, videoMode, picture});
  while (last_.size() > keep_) last_.pop_front();
}

std::uint64_t VideoSink::Count() const {
  std::lock_guard lock(mutex_);
  return count_[0] + count_[1];
}

std::uint64_t VideoSink::Count(int chip) const {
  std::lock_guard lock(mutex_);
  return count_[chip == 0 ? 0 : 1];
}

std::optional<VideoSink::Delivered> VideoSink::Last() const {
  std::lock_guard lock(mutex_);
  if (last_.empty()) return std::nullopt;
  return last_.back();
}

std::optional<VideoSink::Delivered> VideoSink::Last(int chip) const {
  std::lock_guard lock(mutex_);
  for (auto it = last_.rbegin(); it != last_.rend(); ++it)
    if (it->chip == chip) return *it;
  return std::nullopt;
}

}  // namespace board

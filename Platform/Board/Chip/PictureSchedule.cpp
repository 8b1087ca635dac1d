#include "Platform/Board/Chip/PictureSchedule.h"

#include <algorithm>
#include <utility>

namespace board {

std::shared_ptr<PictureSchedule> PictureSchedule::For(const IVideoSource* source, int stride,
                                                      std::size_t queued) {
  static std::mutex registryMutex;
  static std::map<std::pair<const IVideoSource*, int>, std::weak_ptr<PictureSchedule>> registry;
  std::lock_guard lock(registryMutex);
  for (auto it = registry.begin(); it != registry.end();)
    it = it->second.expired() ? registry.erase(it) : ++it;
  auto& slot = registry[{source, stride}];
  auto schedule = slot.lock();
  if (!schedule) {
    schedule = std::make_shared<PictureSchedule>(queued);
    slot = schedule;
  }
  return schedule;
}

std::optional<std::uint64_t> PictureSchedule::Next(const void* consumer, std::int64_t latestComplete) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  auto it = consumers_.find(consumer);
  if (it == consumers_.end()) {
    std::uint64_t start = nextSequence_;
    for (const auto& [other, state] : consumers_)
      if (Active(state, now)) start = std::min(start, state.first);
    const std::uint64_t oldest = picks_.empty() ? nextSequence_ : picks_.front().sequence;
    start = std::max({start, nextSequence_ > queued_ ? nextSequence_ - queued_ : 0, oldest});
    it = consumers_.emplace(consumer, Consumer{start, start, now}).first;
  }
  Consumer& self = it->second;
  self.seen = now;
  for (const Pick& pick : picks_) {
    if (pick.sequence < self.next) continue;
    self.next = pick.sequence + 1;
    return pick.index;
  }
  if (latestComplete < 0) return std::nullopt;
  const auto latest = static_cast<std::uint64_t>(latestComplete);
  if (!picks_.empty() && latest <= picks_.back().index) return std::nullopt;
  for (const auto& [other, state] : consumers_)
    if (other != consumer && state.next < nextSequence_ && Active(state, now)) return std::nullopt;
  picks_.push_back({nextSequence_++, latest});
  self.next = nextSequence_;
  while (picks_.size() > kHistory) picks_.pop_front();
  return latest;
}

void PictureSchedule::Touch(const void* consumer) {
  std::lock_guard lock(mutex_);
  auto it = consumers_.find(consumer);
  if (it != consumers_.end()) it->second.seen = Clock::now();
}

void PictureSchedule::Leave(const void* consumer) {
  std::lock_guard lock(mutex_);
  consumers_.erase(consumer);
}

}  // namespace board

#include "Platform/Board/Chip/PictureSchedule.h"

#include <utility>

namespace board {

std::shared_ptr<PictureSchedule> PictureSchedule::For(const IVideoSource* source, int stride) {
  static std::mutex registryMutex;
  static std::map<std::pair<const IVideoSource*, int>, std::weak_ptr<PictureSchedule>> registry;
  std::lock_guard lock(registryMutex);
  for (auto it = registry.begin(); it != registry.end();)
    it = it->second.expired() ? registry.erase(it) : ++it;
  auto& slot = registry[{source, stride}];
  auto schedule = slot.lock();
  if (!schedule) {
    schedule = std::make_shared<PictureSchedule>();
    slot = schedule;
  }
  return schedule;
}

std::optional<std::uint64_t> PictureSchedule::Next(const void* consumer, std::int64_t latestComplete) {
  std::lock_guard lock(mutex_);
  auto [cursor, added] = cursors_.try_emplace(consumer, nextSequence_);
  std::uint64_t& next = cursor->second;
  // Picks that another consumer made and this one has not taken yet, oldest first.
  for (const Pick& pick : picks_) {
    if (pick.sequence < next) continue;
    if (latestComplete >= 0 && pick.index + kMaxLag < static_cast<std::uint64_t>(latestComplete)) continue;
    next = pick.sequence + 1;
    return pick.index;
  }
  if (latestComplete < 0) return std::nullopt;
  const auto latest = static_cast<std::uint64_t>(latestComplete);
  if (!picks_.empty() && latest <= picks_.back().index) return std::nullopt;
  picks_.push_back({nextSequence_++, latest});
  next = nextSequence_;
  while (picks_.size() > 64) picks_.pop_front();
  return latest;
}

void PictureSchedule::Leave(const void* consumer) {
  std::lock_guard lock(mutex_);
  cursors_.erase(consumer);
}

}  // namespace board

/*
 * Hands out picture indices from a shared, numbered list of picks. For gives takers with the same
 * source and stride one schedule, held weakly so that it ends with its last owner. Next registers
 * an unknown consumer, replays the picks it still owes, and appends a new one only when no active
 * consumer is behind; one mutex per schedule makes each such decision atomic.
 */
#include "Platform/Board/Chip/PictureSchedule.h"

#include <algorithm>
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
  const auto now = now_();
  auto it = consumers_.find(consumer);
  if (it == consumers_.end()) {
    const std::uint64_t oldest = picks_.empty() ? nextSequence_ : picks_.front().sequence;
    const Consumer* partner = nullptr;
    for (const auto& [other, state] : consumers_) {
      if (!Active(state, now) || now - state.joined >= kBootedTogether) continue;
      if (partner == nullptr || state.joined > partner->joined) partner = &state;
    }
    // If the partner started at 0 and 70 picks were made, the history holds 6 to 69, so the
    // newcomer starts at 70 instead of 0.
    const std::uint64_t start =
        partner != nullptr && partner->first >= oldest ? partner->first : nextSequence_;
    it = consumers_.emplace(consumer, Consumer{start, start, now, now}).first;
  }
  Consumer& self = it->second;
  self.seen = now;
  for (const Pick& pick : picks_) {
    // A consumer whose next pick has left the history continues with the oldest one held.
    if (pick.sequence < self.next) continue;
    self.next = pick.sequence + 1;
    return pick.index;
  }
  if (latestComplete < 0) return std::nullopt;
  const auto latest = static_cast<std::uint64_t>(latestComplete);
  // Picked indices strictly increase, so an unchanged latest picture is not picked twice.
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
  if (it != consumers_.end()) it->second.seen = now_();
}

void PictureSchedule::Leave(const void* consumer) {
  std::lock_guard lock(mutex_);
  consumers_.erase(consumer);
}

}  // namespace board

/*
 * Serves the module's registers from constants and one control latch, the only state that changes,
 * which the mutex guards.
 */
#include "Platform/Board/HdModule.h"

namespace board {

namespace {
// The module's identity bytes in its three presence registers.
constexpr std::uint32_t kIdentity[3] = {0x48, 0x44, 0x01};
}  // namespace

std::uint32_t HdModule::Read(std::uint32_t offset) const {
  for (int i = 0; i < 3; ++i) {
    if (offset == kPresence[i]) return fitted_ ? kIdentity[i] : 0xFFFFFFFFu;
  }
  if (offset == kControl) {
    std::lock_guard lock(mutex_);
    return control_;
  }
  return 0;
}

void HdModule::Write(std::uint32_t offset, std::uint32_t value) {
  if (offset != kControl) return;
  std::lock_guard lock(mutex_);
  // Other bits are dropped, so a write of 0xFF reads back as 0x03.
  control_ = value & (kEnable | kRelease);
}

bool HdModule::Enabled() const {
  std::lock_guard lock(mutex_);
  // The latch accepts kEnable without a module too, hence the test of fitted_.
  return fitted_ && (control_ & kEnable);
}

}  // namespace board

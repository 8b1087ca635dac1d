/*
 * Turns the time left into one sleep or one stall per call, depending on the current IRQL.
 */
#include "Driver/Base/PollTimer.h"

namespace tressil {

bool PollTimer::Wait() {
  const ULONGLONG now = KeQueryInterruptTime();
  if (end_ == 0) end_ = now + allowed_;
  if (now >= end_) return false;
  const ULONGLONG left = end_ - now;
  if (KeGetCurrentIrql() >= DISPATCH_LEVEL) {
    // The last stall is cut to the time left, rounded up: 25 units give 3 microseconds.
    KeStallExecutionProcessor(left < 10ULL * step_ ? static_cast<ULONG>((left + 9) / 10) : step_);
    return true;
  }
  LARGE_INTEGER interval{};
  interval.QuadPart = -static_cast<LONGLONG>(left < kLongestSleep ? left : kLongestSleep);  // relative
  KeDelayExecutionThread(KernelMode, TRUE, &interval);
  return true;
}

}  // namespace tressil

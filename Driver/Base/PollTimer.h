#pragma once
// The time a poll loop of the driver allows: so many empty polls so many microseconds apart. The loop polls,
// and after each empty poll calls Wait, which gives up the processor until the next poll is due and says
// whether the loop's time is left. The bound holds in time, not in polls: at PASSIVE_LEVEL Wait sleeps
// alertably for up to a few milliseconds, and the sleep ends as soon as the polled device tells of a
// change, so a loop that waits long for the chip polls a handful of times instead of thousands; at
// DISPATCH_LEVEL and above (no sleep allowed) it stalls one poll step.

#include "Driver/Base/KernelApi.h"

namespace tressil {

class PollTimer {
 public:
  // The longest sleep between two polls when the device tells of no change.
  static constexpr ULONGLONG kLongestSleep = 20000;  // 2 ms in 100 ns units

  // Sanitizer builds run everything, the simulated chips included, several times slower than real time;
  // their loops allow as many times the time (as each poll's own cost stretched them when polls spun).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  static constexpr ULONGLONG kTimeScale = 4;
#else
  static constexpr ULONGLONG kTimeScale = 1;
#endif

  PollTimer(ULONG polls, ULONG stepMicroseconds)
      : step_(stepMicroseconds), allowed_(10ULL * kTimeScale * polls * stepMicroseconds) {}

  // After an empty poll: false once the loop's time is spent (counted from the first empty poll), else
  // waits for the next poll and returns true.
  bool Wait();

 private:
  ULONG step_;
  ULONGLONG allowed_;  // 100 ns units
  ULONGLONG end_ = 0;  // interrupt time at which the loop's time is spent; 0 before the first Wait
};

}  // namespace tressil

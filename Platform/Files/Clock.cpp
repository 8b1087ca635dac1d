/*
 * Serves the performance counter and both tick counts from one steady clock reading, SinceStart,
 * so they share a start and differ only in unit and width.
 */
#include "Platform/Files/Clock.h"

#include <chrono>
#include <thread>

namespace {

std::chrono::steady_clock::duration SinceStart() {
  // Set once, on first use, an hour back: the first tick count is about 3,600,000, not 0.
  static const auto start = std::chrono::steady_clock::now() - std::chrono::hours(1);
  return std::chrono::steady_clock::now() - start;
}

}  // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  count->QuadPart =
      std::chrono::duration_cast<std::chrono::duration<LONGLONG, std::ratio<1, kPerformanceFrequency>>>(
          SinceStart())
          .count();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = kPerformanceFrequency;
  return TRUE;
}

ULONGLONG GetTickCount64() {
  return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(SinceStart()).count());
}

// Keeps the low 32 bits, so it wraps after 2^32 ms, about 49.7 days.
DWORD GetTickCount() {
  return static_cast<DWORD>(GetTickCount64());
}

void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

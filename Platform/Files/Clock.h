#pragma once
// Time as the system reads it: the performance counter at a fixed 10 MHz, the tick count in milliseconds,
// and Sleep. All on the monotonic clock.

#include "Platform/Base/WinTypes.h"

inline constexpr LONGLONG kPerformanceFrequency = 10'000'000;

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);

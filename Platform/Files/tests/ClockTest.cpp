#include "Platform/Files/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, CounterRunsAtTenMegahertzAndTicksInMilliseconds) {
  LARGE_INTEGER frequency{}, before{}, after{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 10'000'000);
  const DWORD tickBefore = GetTickCount();
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  Sleep(20);
  ASSERT_TRUE(QueryPerformanceCounter(&after));
  // Sleep waits at least its time: both clocks have moved by at least 20 ms.
  EXPECT_GE(after.QuadPart - before.QuadPart, 200'000);
  EXPECT_GE(GetTickCount() - tickBefore, 20u);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

}  // namespace

// The bound of a poll loop holds in time, and the loop sleeps through it in a few long steps rather than
// one step per poll, at PASSIVE_LEVEL; at DISPATCH_LEVEL it stalls the loop's steps.

#include "Driver/Base/PollTimer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tressil {
namespace {

using Clock = std::chrono::steady_clock;

struct tSpent {
  Clock::duration time;
  int waits;
};

tSpent RunOut(PollTimer timer) {
  const auto start = Clock::now();
  int waits = 0;
  while (timer.Wait()) ++waits;
  return {Clock::now() - start, waits};
}

TEST(PollTimer, TheHeaderSearchLastsItsThreeHundredMillisecondsInAFewSleeps) {
  const tSpent spent = RunOut(PollTimer(12000, 25));
  EXPECT_GE(spent.time, std::chrono::milliseconds(300));
  EXPECT_LT(spent.time, std::chrono::seconds(3));
  // Not 12000 polls: one for each of the longest sleeps, give or take.
  EXPECT_LE(spent.waits, static_cast<int>(300 * PollTimer::kTimeScale / 2 + 10));
}

TEST(PollTimer, AtDispatchLevelTheLoopStallsForItsTime) {
  KIRQL old = 0;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  const tSpent spent = RunOut(PollTimer(50, 50));  // an I2C wait: 2.5 ms
  KeLowerIrql(old);
  EXPECT_GE(spent.time, std::chrono::microseconds(2500));
  EXPECT_LE(spent.waits, static_cast<int>(50 * PollTimer::kTimeScale));
}

}  // namespace
}  // namespace tressil

/*
 * Exercises events, semaphores, multiple-object waits and spin locks as several host threads or
 * one thread use them. Each test owns its objects on the stack and joins its threads before they
 * go out of scope. Zero-timeout polls and state reads show whether a wait consumed a signal. The
 * death tests check that breaking an IRQL rule stops the process with a message.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Platform/Kernel/Kernel.h"

namespace {

// A negative value counts from now in units of 100 ns, so 100000 becomes -100000, or 10 ms. Zero
// stays zero and makes a wait return at once, which the tests use as a poll.
LARGE_INTEGER Relative(LONGLONG hundredNs) {
  LARGE_INTEGER value;
  value.QuadPart = -hundredNs;
  return value;
}

TEST(Dispatcher, SynchronizationEventReleasesOneWaiterPerSignal) {
  KEVENT event;
  KeInitializeEvent(&event, SynchronizationEvent, FALSE);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
      ++woken;
    });
  }
  for (int i = 0; i < 3; ++i) {
    // Setting an event that is still set would merge two signals into one and leave a waiter
    // asleep. A signal given before any waiter arrives stays set until one comes.
    KeSetEvent(&event, 0, FALSE);
    // Each signal is consumed by exactly one waiter before the next one is given.
    while (KeReadStateEvent(&event) != 0) std::this_thread::yield();
  }
  // A lost signal would show up here as a join that does not return.
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(woken, 3);
  EXPECT_EQ(KeReadStateEvent(&event), 0);
}

TEST(Dispatcher, NotificationEventStaysSignalledForEveryWaiter) {
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    });
  }
  // The result is the state before the call. One signal is enough for all four threads, whether
  // they began to wait before or after it.
  EXPECT_EQ(KeSetEvent(&event, 0, FALSE), 0);
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(KeReadStateEvent(&event), 1);
  // Four successful waits left the event set, so it takes an explicit clear to make the poll time
  // out.
  KeClearEvent(&event);
  LARGE_INTEGER poll = Relative(0);
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &poll), STATUS_TIMEOUT);
}

TEST(Dispatcher, RelativeTimeoutWaitsAtLeastItsLength) {
  KEVENT event;
  KeInitializeEvent(&event, SynchronizationEvent, FALSE);
  LARGE_INTEGER timeout = Relative(100000);  // 10 ms
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &timeout), STATUS_TIMEOUT);
  // Only the lower bound is checked, since a busy host may wake the thread later. The steady clock
  // keeps changes of the system time out of the measurement.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
}

TEST(Dispatcher, SemaphoreCountsReleasesAndWaitsConsumeThem) {
  KSEMAPHORE semaphore;
  KeInitializeSemaphore(&semaphore, 0, 2048);
  // A release returns the count before it: 0, then 1 after the first release, and 1 + 2 leaves 3.
  // Three polls take those and the fourth finds nothing.
  EXPECT_EQ(KeReleaseSemaphore(&semaphore, 0, 1, FALSE), 0);
  EXPECT_EQ(KeReleaseSemaphore(&semaphore, 0, 2, FALSE), 1);
  EXPECT_EQ(KeReadStateSemaphore(&semaphore), 3);
  LARGE_INTEGER poll = Relative(0);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(KeWaitForSingleObject(&semaphore, Executive, KernelMode, FALSE, &poll), 0);
  EXPECT_EQ(KeWaitForSingleObject(&semaphore, Executive, KernelMode, FALSE, &poll), STATUS_TIMEOUT);
}

TEST(Dispatcher, WaitAnyNamesTheSignalledObjectAndConsumesOnlyIt) {
  KEVENT first;
  KEVENT second;
  KeInitializeEvent(&first, SynchronizationEvent, FALSE);
  KeInitializeEvent(&second, SynchronizationEvent, TRUE);
  PVOID objects[] = {&first, &second};
  KWAIT_BLOCK blocks[2];
  LARGE_INTEGER timeout = Relative(100000);
  // Only the second event starts set, so the result is index 1. That wait resets it, and the same
  // call then times out.
  EXPECT_EQ(KeWaitForMultipleObjects(2, objects, WaitAny, Executive, KernelMode, FALSE, &timeout, blocks),
            STATUS_WAIT_0 + 1);
  EXPECT_EQ(KeWaitForMultipleObjects(2, objects, WaitAny, Executive, KernelMode, FALSE, &timeout, blocks),
            STATUS_TIMEOUT);
  // With both set, the lower index wins and the second event keeps its signal.
  KeSetEvent(&first, 0, FALSE);
  KeSetEvent(&second, 0, FALSE);
  EXPECT_EQ(KeWaitForMultipleObjects(2, objects, WaitAny, Executive, KernelMode, FALSE, &timeout, blocks),
            STATUS_WAIT_0);
  EXPECT_EQ(KeReadStateEvent(&second), 1);
}

TEST(Dispatcher, WaitAllTakesNothingUntilEveryObjectIsSignalled) {
  KEVENT first;
  KEVENT second;
  KeInitializeEvent(&first, SynchronizationEvent, TRUE);
  KeInitializeEvent(&second, SynchronizationEvent, FALSE);
  PVOID objects[] = {&first, &second};
  // This is 5 ms, spent in full because the second event stays unset.
  LARGE_INTEGER timeout = Relative(50000);
  EXPECT_EQ(KeWaitForMultipleObjects(2, objects, WaitAll, Executive, KernelMode, FALSE, &timeout, nullptr),
            STATUS_TIMEOUT);
  EXPECT_EQ(KeReadStateEvent(&first), 1);  // not consumed by the failed wait
  // The first event is still set, so the wait needs only this signal. It may come before or during
  // the wait, which has no timeout.
  std::thread setter([&] { KeSetEvent(&second, 0, FALSE); });
  EXPECT_EQ(KeWaitForMultipleObjects(2, objects, WaitAll, Executive, KernelMode, FALSE, nullptr, nullptr),
            STATUS_SUCCESS);
  setter.join();
  EXPECT_EQ(KeReadStateEvent(&first), 0);
  EXPECT_EQ(KeReadStateEvent(&second), 0);
}

TEST(Dispatcher, SpinLocksRaiseToDispatchLevelAndRestore) {
  KSPIN_LOCK lock;
  KeInitializeSpinLock(&lock);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
  KIRQL old;
  KeAcquireSpinLock(&lock, &old);
  EXPECT_EQ(old, PASSIVE_LEVEL);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  // The test reports TRUE for a free lock and does not take it.
  EXPECT_FALSE(KeTestSpinLock(&lock));
  KeReleaseSpinLock(&lock, old);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);

  // The AtDpcLevel pair leaves the IRQL alone, so the caller raises it first and lowers it after
  // the release.
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  KeAcquireSpinLockAtDpcLevel(&lock);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  KeReleaseSpinLockFromDpcLevel(&lock);
  KeLowerIrql(old);
  EXPECT_TRUE(KeTestSpinLock(&lock));
}

TEST(Dispatcher, SpinLockKeepsReadModifyWritesWhole) {
  KSPIN_LOCK lock;
  KeInitializeSpinLock(&lock);
  long counter = 0;  // plain: the lock alone must order the increments
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        const KIRQL old = KfAcquireSpinLock(&lock);
        ++counter;
        KfReleaseSpinLock(&lock, old);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 threads times 2000 increments; an increment lost to a race would make the total smaller.
  EXPECT_EQ(counter, 8000);
}

using DispatcherDeathTest = ::testing::Test;

TEST_F(DispatcherDeathTest, WaitingAtDispatchLevelStopsTheKernel) {
  // This style starts the test binary afresh for the child process, so threads of the parent do
  // not disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  // The statement runs in the child, so the parent's IRQL stays as it was. The event is unset and
  // the wait has no timeout, which DISPATCH_LEVEL forbids.
  EXPECT_DEATH(
      {
        KIRQL old;
        KeRaiseIrql(DISPATCH_LEVEL, &old);
        KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
      },
      "kernel stop");
  // Here the IRQL is too low: the child is at PASSIVE_LEVEL when it takes the lock without
  // raising.
  EXPECT_DEATH(
      {
        KSPIN_LOCK lock;
        KeInitializeSpinLock(&lock);
        KeAcquireSpinLockAtDpcLevel(&lock);
      },
      "kernel stop");
}

}  // namespace

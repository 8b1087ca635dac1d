// The spin lock object at PASSIVE_LEVEL and at DISPATCH_LEVEL.

#include "Driver/Base/SpinLock.h"

#include <gtest/gtest.h>

namespace tressil {
namespace {

TEST(SpinLock, RaisesFromPassiveAndKeepsDispatchLevel) {
  SpinLock lock;
  ASSERT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
  const KIRQL saved = lock.Acquire(false);
  EXPECT_EQ(saved, PASSIVE_LEVEL);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  lock.Release(saved);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);

  KIRQL old = 0;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  EXPECT_EQ(lock.Acquire(true), DISPATCH_LEVEL);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  lock.Release(DISPATCH_LEVEL);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  {
    // The guard takes the lock the way the current IRQL needs.
    SpinLockGuard guard(lock);
    EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  }
  KeLowerIrql(old);
  {
    SpinLockGuard guard(lock);
    EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  }
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

}  // namespace
}  // namespace tressil

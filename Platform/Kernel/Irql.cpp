/*
 * Keeps an IRQL for each thread and builds spin locks on an atomic owner word. The level is
 * thread-local, so changing it needs no synchronization and affects no other thread. The plain
 * acquire and release calls pair the lock with a raise and a lower, while the DpcLevel pair leaves
 * the level alone. Broken rules end in KeBugCheckEx, which aborts the process.
 */
#include "Platform/Kernel/Irql.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Platform/Kernel/KernelInternal.h"

namespace {

thread_local KIRQL currentIrql = PASSIVE_LEVEL;
thread_local char threadToken;

// The address of a thread-local variable differs between live threads and is never 0, which leaves
// 0 free to mean an unowned lock.
ULONG_PTR Self() {
  return reinterpret_cast<ULONG_PTR>(&threadToken);
}

constexpr ULONG kIrqlNotGreaterOrEqual = 0x09;
constexpr ULONG kIrqlNotLessOrEqual = 0x0A;
constexpr ULONG kSpinLockAlreadyOwned = 0x0F;
constexpr ULONG kSpinLockNotOwned = 0x10;

}  // namespace

void KeBugCheckEx(ULONG code, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4) {
  std::fprintf(stderr, "*** kernel stop 0x%08X (0x%llX, 0x%llX, 0x%llX, 0x%llX)\n", code,
               static_cast<unsigned long long>(p1), static_cast<unsigned long long>(p2),
               static_cast<unsigned long long>(p3), static_cast<unsigned long long>(p4));
  std::fflush(stderr);
  std::abort();
}

namespace ztc::kernel {

// Sets the level in either direction without the checks that raising and lowering make.
void SetCurrentIrql(KIRQL irql) {
  currentIrql = irql;
}

void AcquireSpinLockRaw(PKSPIN_LOCK lock) {
  const ULONG_PTR self = Self();
  // The lock is not recursive: without this check a thread taking it twice would spin forever.
  if (lock->owner.load(std::memory_order_relaxed) == self) {
    KeBugCheckEx(kSpinLockAlreadyOwned, reinterpret_cast<ULONG_PTR>(lock), 0, 0, 0);
  }
  for (unsigned spins = 0;; ++spins) {
    // Reset on each pass, since a failed exchange overwrites it with the current owner.
    ULONG_PTR expected = 0;
    if (lock->owner.compare_exchange_weak(expected, self, std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
      return;
    }
    if (spins > 64) std::this_thread::yield();
  }
}

void ReleaseSpinLockRaw(PKSPIN_LOCK lock) {
  ULONG_PTR expected = Self();
  // On failure expected receives the actual owner, or 0 for a free lock, and the bug check reports
  // it.
  if (!lock->owner.compare_exchange_strong(expected, 0, std::memory_order_release,
                                           std::memory_order_relaxed)) {
    KeBugCheckEx(kSpinLockNotOwned, reinterpret_cast<ULONG_PTR>(lock), expected, 0, 0);
  }
}

}  // namespace ztc::kernel

KIRQL KeGetCurrentIrql() {
  return currentIrql;
}

void KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql) {
  *oldIrql = KfRaiseIrql(newIrql);
}

KIRQL KfRaiseIrql(KIRQL newIrql) {
  const KIRQL old = currentIrql;
  if (newIrql < old) KeBugCheckEx(kIrqlNotGreaterOrEqual, old, newIrql, 0, 0);
  currentIrql = newIrql;
  return old;
}

KIRQL KeRaiseIrqlToDpcLevel() {
  return KfRaiseIrql(DISPATCH_LEVEL);
}

void KeLowerIrql(KIRQL newIrql) {
  if (newIrql > currentIrql) KeBugCheckEx(kIrqlNotLessOrEqual, currentIrql, newIrql, 0, 0);
  currentIrql = newIrql;
}

void KeInitializeSpinLock(PKSPIN_LOCK lock) {
  lock->owner.store(0, std::memory_order_relaxed);
}

KIRQL KfAcquireSpinLock(PKSPIN_LOCK lock) {
  // Checked ahead of KfRaiseIrql, which would also stop here but without reporting the lock.
  if (currentIrql > DISPATCH_LEVEL)
    KeBugCheckEx(kIrqlNotLessOrEqual, reinterpret_cast<ULONG_PTR>(lock), currentIrql, 0, 0);
  const KIRQL old = KfRaiseIrql(DISPATCH_LEVEL);
  ztc::kernel::AcquireSpinLockRaw(lock);
  return old;
}

// Nested locks must be released in reverse order. If A was taken at PASSIVE_LEVEL and then B,
// releasing A first drops to PASSIVE_LEVEL with B still held, and releasing B then tries to lower
// to DISPATCH_LEVEL and stops the kernel.
void KfReleaseSpinLock(PKSPIN_LOCK lock, KIRQL oldIrql) {
  ztc::kernel::ReleaseSpinLockRaw(lock);
  KeLowerIrql(oldIrql);
}

void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK lock) {
  if (currentIrql < DISPATCH_LEVEL) {
    KeBugCheckEx(kIrqlNotGreaterOrEqual, reinterpret_cast<ULONG_PTR>(lock), currentIrql, 0, 0);
  }
  ztc::kernel::AcquireSpinLockRaw(lock);
}

void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK lock) {
  ztc::kernel::ReleaseSpinLockRaw(lock);
}

// Only a snapshot: another thread may take or release the lock before the caller acts on the
// answer.
BOOLEAN KeTestSpinLock(PKSPIN_LOCK lock) {
  return lock->owner.load(std::memory_order_relaxed) == 0;
}

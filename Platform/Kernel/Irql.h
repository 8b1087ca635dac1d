#pragma once
// The current thread's IRQL and spin locks.
//
// Every thread has its own IRQL, PASSIVE_LEVEL when it starts. Raising and lowering only change that record;
// a spin lock is a real lock that raises its holder to DISPATCH_LEVEL (or takes it there already). Waiting
// with a time-out at DISPATCH_LEVEL or above is a broken rule and stops the kernel (KeBugCheckEx).

#include <atomic>

#include "Platform/Kernel/KernelTypes.h"

struct KSPIN_LOCK {
  std::atomic<ULONG_PTR> owner{0};  // 0 free, else an id of the holding thread
};
using PKSPIN_LOCK = KSPIN_LOCK*;

KIRQL KeGetCurrentIrql();
// Bug check when newIrql is below the current one.
void KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql);
KIRQL KfRaiseIrql(KIRQL newIrql);
KIRQL KeRaiseIrqlToDpcLevel();
// Bug check when newIrql is above the current one.
void KeLowerIrql(KIRQL newIrql);

void KeInitializeSpinLock(PKSPIN_LOCK lock);
// Raises to DISPATCH_LEVEL (from PASSIVE_LEVEL or DISPATCH_LEVEL) and takes the lock; returns the old IRQL.
KIRQL KfAcquireSpinLock(PKSPIN_LOCK lock);
void KfReleaseSpinLock(PKSPIN_LOCK lock, KIRQL oldIrql);
inline void KeAcquireSpinLock(PKSPIN_LOCK lock, PKIRQL oldIrql) {
  *oldIrql = KfAcquireSpinLock(lock);
}
inline void KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL oldIrql) {
  KfReleaseSpinLock(lock, oldIrql);
}
// The caller already runs at DISPATCH_LEVEL (bug check otherwise).
void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK lock);
void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK lock);
BOOLEAN KeTestSpinLock(PKSPIN_LOCK lock);

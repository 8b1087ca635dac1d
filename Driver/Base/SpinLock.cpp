/*
 * Takes and releases the lock with the pair of kernel calls that fits the caller's IRQL; the saved
 * IRQL links the two.
 */
#include "Driver/Base/SpinLock.h"

namespace tressil {

SpinLock::SpinLock() : pointer_(&lock_) {
  KeInitializeSpinLock(pointer_);
}

KIRQL SpinLock::Acquire(bool atDispatch) {
  if (atDispatch) {
    KeAcquireSpinLockAtDpcLevel(pointer_);
    return DISPATCH_LEVEL;
  }
  return KfAcquireSpinLock(pointer_);
}

void SpinLock::Release(KIRQL saved) {
  if (saved == DISPATCH_LEVEL) {
    KeReleaseSpinLockFromDpcLevel(pointer_);
  } else {
    KfReleaseSpinLock(pointer_, saved);
  }
}

void SpinLock::Lock() {
  const KIRQL saved = Acquire(KeGetCurrentIrql() == DISPATCH_LEVEL);
  // Written only once the lock is held, so another holder cannot overwrite it before Unlock.
  savedIrql_ = saved;
}

void SpinLock::Unlock() {
  Release(savedIrql_);
}

}  // namespace tressil

#pragma once
// A spin lock that can be taken at PASSIVE_LEVEL or at DISPATCH_LEVEL: at DISPATCH_LEVEL it is taken without
// raising the IRQL. Never used at DIRQL (the interrupt uses synchronized execution instead).

#include "Driver/Base/KernelApi.h"

namespace tressil {

class SpinLock {
 public:
  SpinLock();
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

  // atDispatch: the caller already runs at DISPATCH_LEVEL. Returns the value to pass to Release.
  KIRQL Acquire(bool atDispatch);
  void Release(KIRQL saved);

  // Takes the lock for the current IRQL and keeps the saved IRQL in the object for Unlock.
  void Lock();
  void Unlock();

 private:
  KSPIN_LOCK lock_;
  PKSPIN_LOCK pointer_;
  KIRQL savedIrql_ = PASSIVE_LEVEL;
};

// Holds a SpinLock for the scope.
class SpinLockGuard {
 public:
  explicit SpinLockGuard(SpinLock& lock) : lock_(lock) { lock_.Lock(); }
  ~SpinLockGuard() { lock_.Unlock(); }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;

 private:
  SpinLock& lock_;
};

}  // namespace tressil

#pragma once
// Shared pieces of the kernel's own implementation; not for drivers.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Kernel/Threads.h"

namespace ztc::kernel {

// A thread blocked in a wait: the objects it waits for and its own condition. A signal wakes only the
// threads that wait for the signalled object, as the kernel's wait blocks do.
struct DispatcherWaiter {
  DISPATCHER_HEADER* const* objects = nullptr;
  unsigned long count = 0;
  std::condition_variable wake;
  DispatcherWaiter* next = nullptr;
  DispatcherWaiter* previous = nullptr;
};

// The one dispatcher lock: every signal state changes under it; the waiters are listed under it.
struct DispatcherLock {
  std::mutex mutex;
  DispatcherWaiter* waiters = nullptr;  // blocked waits, linked through next/previous
};
DispatcherLock& Dispatcher();

// Wakes the waits for object; the caller holds the dispatcher lock and has just signalled it.
void WakeWaiters(DISPATCHER_HEADER* object);

// Signals a thread object (its routine has ended); used by the thread code.
void SignalThreadObject(KTHREAD* thread);

// Sets the calling thread's IRQL without the raise/lower checks (interrupt and DPC threads).
void SetCurrentIrql(KIRQL irql);

// Takes and drops a spin lock without touching the IRQL.
void AcquireSpinLockRaw(PKSPIN_LOCK lock);
void ReleaseSpinLockRaw(PKSPIN_LOCK lock);

// Monotonic time in 100 ns units.
std::int64_t MonotonicTicks();
// The monotonic deadline of a kernel time-out value (relative when negative, absolute system time when
// positive); nullopt-like -1 for none (wait for ever).
std::int64_t DeadlineOf(const LARGE_INTEGER* timeout);

// UTF-16 to UTF-8 (names are ASCII in practice).
std::string Narrow(PCUNICODE_STRING text);
std::string Narrow(PCWSTR text);

}  // namespace ztc::kernel

/*
 * Keeps the signal state of events and semaphores and lets threads wait on it, under one mutex
 * with a linked list of the waits in progress. A signalling call changes SignalState and notifies
 * the listed waits that name the object; the woken thread then looks at the state again and
 * consumes it itself, so a wake is a hint and not a grant. Time-outs become one monotonic deadline
 * before the wait begins. Delays and stalls use the same clock but go to SleepUntil or
 * SleepAlertable without touching the object list.
 */
#include "Platform/Kernel/Dispatcher.h"

#include <chrono>

#include "Platform/Kernel/KernelInternal.h"
#include "Platform/Kernel/RegisterWatch.h"

namespace ztc::kernel {

DispatcherLock& Dispatcher() {
  static DispatcherLock* lock = new DispatcherLock;  // never destroyed: threads may still wait at exit
  return *lock;
}

// The caller holds the dispatcher lock, as the list is walked here. Every wait naming the object
// is notified, even for a synchronization event: the first to get the lock consumes it, and the
// others find it unsignalled and sleep again. The break spares a wait that lists the object twice
// a second notification.
void WakeWaiters(DISPATCHER_HEADER* object) {
  for (DispatcherWaiter* waiter = Dispatcher().waiters; waiter != nullptr; waiter = waiter->next) {
    for (unsigned long i = 0; i < waiter->count; ++i) {
      if (waiter->objects[i] == object) {
        waiter->wake.notify_one();
        break;
      }
    }
  }
}

std::int64_t MonotonicTicks() {
  using namespace std::chrono;
  return duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(
             steady_clock::now().time_since_epoch())
      .count();
}

namespace {

// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDifference = 116444736000000000LL;

std::int64_t SystemTicks() {
  using namespace std::chrono;
  return duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(
             system_clock::now().time_since_epoch())
             .count() +
         kEpochDifference;
}

}  // namespace

// A null time-out gives -1, which Sleep takes as no limit. A relative one of -50000 (5 ms) gives
// now + 50000. An absolute one is turned into its distance from the current system time, so
// setting the system clock later does not move the deadline.
std::int64_t DeadlineOf(const LARGE_INTEGER* timeout) {
  if (timeout == nullptr) return -1;
  const std::int64_t now = MonotonicTicks();
  if (timeout->QuadPart <= 0) return now - timeout->QuadPart;
  return now + (timeout->QuadPart - SystemTicks());
}

}  // namespace ztc::kernel

namespace {

using ztc::kernel::Dispatcher;

constexpr ULONG kSemaphoreLimitExceeded = 0x1A;
constexpr ULONG kWaitAtDispatchLevel = 0x0A;
constexpr ULONG kInvalidWaitObject = 0x5A;

DISPATCHER_HEADER* HeaderOf(PVOID object) {
  return static_cast<DISPATCHER_HEADER*>(object);
}

bool IsSignalled(const DISPATCHER_HEADER* header) {
  return header->SignalState > 0;
}

// Call only after IsSignalled, under the same hold of the lock; otherwise a semaphore count could
// drop below zero. Notification events and threads keep their state, so one signal lets any number
// of waits through.
void Consume(DISPATCHER_HEADER* header) {
  switch (header->Type) {
    case EventSynchronizationObject:
      header->SignalState = 0;
      break;
    case SemaphoreObject:
      --header->SignalState;
      break;
    case EventNotificationObject:
    case ThreadObject:
      break;
    default:
      KeBugCheckEx(kInvalidWaitObject, reinterpret_cast<ULONG_PTR>(header), header->Type, 0, 0);
  }
}

// A zero time-out is let through at any IRQL because such a wait returns without sleeping. A null
// one counts as blocking.
void CheckWaitIrql(const LARGE_INTEGER* timeout) {
  const bool poll = timeout != nullptr && timeout->QuadPart == 0;
  if (!poll && KeGetCurrentIrql() >= DISPATCH_LEVEL)
    KeBugCheckEx(kWaitAtDispatchLevel, KeGetCurrentIrql(), 0, 0, 1);
}

// A wait's entry in the dispatcher's list of waiters, for as long as the wait lasts. Made and dropped with
// the dispatcher lock held.
class WaitEntry {
 public:
  // Links the entry in at the head, so no search is needed. The list holds the address of waiter_,
  // which is why copying is deleted, and the objects array is not copied: it must outlive the
  // entry.
  WaitEntry(DISPATCHER_HEADER* const* objects, ULONG count) {
    auto& dispatcher = Dispatcher();
    waiter_.objects = objects;
    waiter_.count = count;
    waiter_.next = dispatcher.waiters;
    if (dispatcher.waiters != nullptr) dispatcher.waiters->previous = &waiter_;
    dispatcher.waiters = &waiter_;
  }
  ~WaitEntry() {
    auto& dispatcher = Dispatcher();
    if (waiter_.previous != nullptr)
      waiter_.previous->next = waiter_.next;
    else
      dispatcher.waiters = waiter_.next;
    if (waiter_.next != nullptr) waiter_.next->previous = waiter_.previous;
  }
  WaitEntry(const WaitEntry&) = delete;
  WaitEntry& operator=(const WaitEntry&) = delete;

  // Sleeps until one of the objects is signalled or the deadline passes; false when the deadline passed.
  bool Sleep(std::unique_lock<std::mutex>& lock, std::int64_t deadline) {
    // True means only "look again": a condition variable may wake without cause, or another thread
    // may have consumed the signal first.
    if (deadline < 0) {
      waiter_.wake.wait(lock);
      return true;
    }
    const std::int64_t remaining = deadline - ztc::kernel::MonotonicTicks();
    if (remaining <= 0) return false;
    // The result is ignored on purpose. After a time-out the caller checks the objects once more,
    // and the next Sleep finds nothing remaining and returns false, so a signal that arrives right
    // at the deadline is still taken.
    waiter_.wake.wait_for(lock, std::chrono::nanoseconds(remaining * 100));
    return true;
  }

 private:
  ztc::kernel::DispatcherWaiter waiter_;
};

}  // namespace

// Wakes nobody, so it is for an event that no thread is waiting on yet.
void KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state) {
  std::lock_guard lock(Dispatcher().mutex);
  event->Header.Type = type == NotificationEvent ? EventNotificationObject : EventSynchronizationObject;
  event->Header.SignalState = state ? 1 : 0;
}

LONG KeSetEvent(PRKEVENT event, KPRIORITY, BOOLEAN) {
  std::lock_guard lock(Dispatcher().mutex);
  const LONG previous = event->Header.SignalState;
  event->Header.SignalState = 1;
  // An event that was already set needs no wake: its waiters were notified when it went from 0 to
  // 1.
  if (previous == 0) ztc::kernel::WakeWaiters(&event->Header);
  return previous;
}

void KeClearEvent(PRKEVENT event) {
  std::lock_guard lock(Dispatcher().mutex);
  event->Header.SignalState = 0;
}

LONG KeResetEvent(PRKEVENT event) {
  std::lock_guard lock(Dispatcher().mutex);
  const LONG previous = event->Header.SignalState;
  event->Header.SignalState = 0;
  return previous;
}

LONG KeReadStateEvent(PRKEVENT event) {
  std::lock_guard lock(Dispatcher().mutex);
  return event->Header.SignalState;
}

void KeInitializeSemaphore(PRKSEMAPHORE semaphore, LONG count, LONG limit) {
  std::lock_guard lock(Dispatcher().mutex);
  semaphore->Header.Type = SemaphoreObject;
  semaphore->Header.SignalState = count;
  semaphore->Limit = limit;
}

LONG KeReleaseSemaphore(PRKSEMAPHORE semaphore, KPRIORITY, LONG adjustment, BOOLEAN) {
  LONG previous;
  {
    std::lock_guard lock(Dispatcher().mutex);
    previous = semaphore->Header.SignalState;
    // Subtracting from the limit avoids overflow in previous + adjustment. With count 3 and limit
    // 5, releasing 2 passes (3 <= 3) and leaves 5; releasing 3 fails (3 <= 2) and goes on to the
    // bug check, by then outside the lock.
    if (adjustment > 0 && previous <= semaphore->Limit - adjustment) {
      semaphore->Header.SignalState = previous + adjustment;
      ztc::kernel::WakeWaiters(&semaphore->Header);
      return previous;
    }
  }
  KeBugCheckEx(kSemaphoreLimitExceeded, reinterpret_cast<ULONG_PTR>(semaphore), previous, adjustment, 0);
}

LONG KeReadStateSemaphore(PRKSEMAPHORE semaphore) {
  std::lock_guard lock(Dispatcher().mutex);
  return semaphore->Header.SignalState;
}

NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON, KPROCESSOR_MODE, BOOLEAN, PLARGE_INTEGER timeout) {
  CheckWaitIrql(timeout);
  // Computed once, so wake-ups that find nothing to take do not lengthen the wait.
  const std::int64_t deadline = ztc::kernel::DeadlineOf(timeout);
  DISPATCHER_HEADER* header = HeaderOf(object);
  std::unique_lock lock(Dispatcher().mutex);
  // The state is looked at before the deadline, so a zero time-out still takes an object that is
  // signalled.
  if (IsSignalled(header)) {
    Consume(header);
    return STATUS_SUCCESS;
  }
  // Listed before the mutex is first released in Sleep, so no signal can slip between check and
  // sleep. Being declared after lock, it is destroyed first and leaves the list with the mutex
  // still held.
  WaitEntry entry(&header, 1);
  for (;;) {
    if (!entry.Sleep(lock, deadline)) return STATUS_TIMEOUT;
    if (IsSignalled(header)) {
      Consume(header);
      return STATUS_SUCCESS;
    }
  }
}

NTSTATUS KeWaitForMultipleObjects(ULONG count, PVOID objects[], WAIT_TYPE waitType, KWAIT_REASON,
                                  KPROCESSOR_MODE, BOOLEAN, PLARGE_INTEGER timeout,
                                  PKWAIT_BLOCK waitBlockArray) {
  // The upper bound also protects the fixed headers array below.
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS) KeBugCheckEx(kInvalidWaitObject, count, 0, 0, 0);
  CheckWaitIrql(timeout);
  if (waitBlockArray != nullptr) {
    for (ULONG i = 0; i < count; ++i) {
      waitBlockArray[i].Object = objects[i];
      waitBlockArray[i].WaitKey = static_cast<USHORT>(i);
      waitBlockArray[i].WaitType = static_cast<USHORT>(waitType);
    }
  }
  DISPATCHER_HEADER* headers[MAXIMUM_WAIT_OBJECTS];
  for (ULONG i = 0; i < count; ++i) headers[i] = HeaderOf(objects[i]);
  // The status of a wait that is satisfied now (consuming what it takes), or -1.
  auto satisfy = [&]() -> NTSTATUS {
    // With objects 1 and 2 both signalled, the result is STATUS_WAIT_0 + 1 and object 2 keeps its
    // signal for a later wait.
    if (waitType == WaitAny) {
      for (ULONG i = 0; i < count; ++i) {
        if (IsSignalled(headers[i])) {
          Consume(headers[i]);
          return STATUS_WAIT_0 + static_cast<NTSTATUS>(i);
        }
      }
      return -1;
    }
    // Nothing is consumed until all are found signalled, so an incomplete set stays available to
    // other waits.
    for (ULONG i = 0; i < count; ++i) {
      if (!IsSignalled(headers[i])) return -1;
    }
    for (ULONG i = 0; i < count; ++i) Consume(headers[i]);
    return STATUS_SUCCESS;
  };
  const std::int64_t deadline = ztc::kernel::DeadlineOf(timeout);
  std::unique_lock lock(Dispatcher().mutex);
  if (const NTSTATUS status = satisfy(); status >= 0) return status;
  WaitEntry entry(headers, count);
  for (;;) {
    if (!entry.Sleep(lock, deadline)) return STATUS_TIMEOUT;
    if (const NTSTATUS status = satisfy(); status >= 0) return status;
  }
}

// An alertable delay also ends when a device whose registers the thread polls tells of a change
// (RegisterWatch.h): STATUS_ALERTED, so that the poll looks again at once.
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE, BOOLEAN alertable, PLARGE_INTEGER interval) {
  CheckWaitIrql(interval);
  const std::int64_t deadline = ztc::kernel::DeadlineOf(interval);
  if (alertable) return ztc::kernel::SleepAlertable(deadline) ? STATUS_ALERTED : STATUS_SUCCESS;
  ztc::kernel::SleepUntil(deadline);
  return STATUS_SUCCESS;
}

// The processor is given up for the time rather than kept busy: the caller sees the same delay, and a
// thread that stalls between polls costs nothing meanwhile.
void KeStallExecutionProcessor(ULONG microseconds) {
  // Ten ticks make a microsecond, so 50 becomes 500. The 10LL factor keeps the product in 64 bits,
  // where a large ULONG could otherwise wrap.
  ztc::kernel::SleepUntil(ztc::kernel::MonotonicTicks() + 10LL * microseconds);
}

void KeQuerySystemTime(PLARGE_INTEGER currentTime) {
  using namespace std::chrono;
  currentTime->QuadPart =
      duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch())
          .count() +
      116444736000000000LL;
}

LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER frequency) {
  if (frequency != nullptr) frequency->QuadPart = 10000000;
  LARGE_INTEGER counter;
  counter.QuadPart = ztc::kernel::MonotonicTicks();
  return counter;
}

// Same clock as KeQueryPerformanceCounter, so the two values can be compared directly.
ULONGLONG KeQueryInterruptTime() {
  return static_cast<ULONGLONG>(ztc::kernel::MonotonicTicks());
}

#pragma once
// Dispatcher objects (events, semaphores, threads) and the waits on them.
//
// Every object starts with a DISPATCHER_HEADER. Its signal state changes only under the kernel's one
// dispatcher lock, so a wait that finds an object signalled consumes it (synchronization events, semaphores)
// atomically. Time-outs are in 100 ns units: negative is relative to now, positive an absolute system time,
// zero a poll, a null pointer waits for ever. Relative time-outs run on the monotonic clock.

#include "Platform/Kernel/Irql.h"

enum KOBJECTS : UCHAR {
  EventNotificationObject = 0,
  EventSynchronizationObject = 1,
  SemaphoreObject = 5,
  ThreadObject = 6,
};

struct DISPATCHER_HEADER {
  UCHAR Type;
  UCHAR Reserved[3];
  LONG SignalState;
};

struct KEVENT {
  DISPATCHER_HEADER Header;
};
using PKEVENT = KEVENT*;
using PRKEVENT = KEVENT*;

struct KSEMAPHORE {
  DISPATCHER_HEADER Header;
  LONG Limit;
};
using PKSEMAPHORE = KSEMAPHORE*;
using PRKSEMAPHORE = KSEMAPHORE*;

// Filled by KeWaitForMultipleObjects when given; the wait itself needs no storage from the caller.
struct KWAIT_BLOCK {
  PVOID Object;
  USHORT WaitKey;
  USHORT WaitType;
};
using PKWAIT_BLOCK = KWAIT_BLOCK*;

inline constexpr ULONG THREAD_WAIT_OBJECTS = 3;
inline constexpr ULONG MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr KPRIORITY IO_NO_INCREMENT = 0;
inline constexpr KPRIORITY EVENT_INCREMENT = 1;
inline constexpr KPRIORITY SEMAPHORE_INCREMENT = 1;

void KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state);
// Returns the previous signal state. Wait is ignored: nothing ties the next wait to the same processor.
LONG KeSetEvent(PRKEVENT event, KPRIORITY increment, BOOLEAN wait);
void KeClearEvent(PRKEVENT event);
LONG KeResetEvent(PRKEVENT event);
LONG KeReadStateEvent(PRKEVENT event);

void KeInitializeSemaphore(PRKSEMAPHORE semaphore, LONG count, LONG limit);
// Adds adjustment to the count; returns the previous count. Going over the limit stops the kernel, as on
// Windows.
LONG KeReleaseSemaphore(PRKSEMAPHORE semaphore, KPRIORITY increment, LONG adjustment, BOOLEAN wait);
LONG KeReadStateSemaphore(PRKSEMAPHORE semaphore);

// STATUS_SUCCESS (the object was signalled) or STATUS_TIMEOUT.
NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON reason, KPROCESSOR_MODE mode, BOOLEAN alertable,
                               PLARGE_INTEGER timeout);
// WaitAny: STATUS_WAIT_0 + the index of the object that satisfied the wait (the lowest signalled one).
// WaitAll: STATUS_SUCCESS once all are signalled at the same moment, all consumed together. Or
// STATUS_TIMEOUT.
NTSTATUS KeWaitForMultipleObjects(ULONG count, PVOID objects[], WAIT_TYPE waitType, KWAIT_REASON reason,
                                  KPROCESSOR_MODE mode, BOOLEAN alertable, PLARGE_INTEGER timeout,
                                  PKWAIT_BLOCK waitBlockArray);
#define KeWaitForMutexObject KeWaitForSingleObject

// Sleeps for the interval (relative when negative). STATUS_SUCCESS.
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE mode, BOOLEAN alertable, PLARGE_INTEGER interval);
// Busy-waits the given microseconds on the monotonic clock, at any IRQL.
void KeStallExecutionProcessor(ULONG microseconds);
// 100 ns units since 1601-01-01 (UTC).
void KeQuerySystemTime(PLARGE_INTEGER currentTime);
// A monotonic counter and its frequency (10 MHz).
LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER frequency);
// Monotonic time in 100 ns units, from an arbitrary start.
ULONGLONG KeQueryInterruptTime();

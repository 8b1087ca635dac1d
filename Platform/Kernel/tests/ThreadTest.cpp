/*
 * Checks system threads and time through the kernel calls. A worker notes its interrupt level and
 * priority, waits on an event the test controls, then terminates itself halfway, and the test
 * reads the Worker once the thread object has signalled. The same worker is run through raw
 * handles and through the KSystemThread class; a last test measures a delay.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Kernel/Kernel.h"

namespace {

struct Worker {
  KEVENT go;
  std::atomic<int> steps{0};
  std::atomic<bool> unwound{false};
  // Starts at a level the thread must not run at, so PASSIVE_LEVEL later proves that the worker
  // wrote it.
  KIRQL irql = HIGH_LEVEL;
  KPRIORITY priority = 0;
};

// Its destructor runs only if termination unwinds the worker's stack instead of dropping the
// thread.
struct UnwindMark {
  Worker* worker;
  ~UnwindMark() { worker->unwound = true; }
};

void WorkerRoutine(PVOID context) {
  auto* worker = static_cast<Worker*>(context);
  worker->irql = KeGetCurrentIrql();
  KeSetPriorityThread(KeGetCurrentThread(), 31);
  worker->priority = KeQueryPriorityThread(KeGetCurrentThread());
  UnwindMark mark{worker};
  KeWaitForSingleObject(&worker->go, Executive, KernelMode, FALSE, nullptr);
  ++worker->steps;
  PsTerminateSystemThread(STATUS_SUCCESS);
  ++worker->steps;  // never reached
}

TEST(SystemThread, RunsAtPassiveLevelAndItsObjectSignalsWhenItEnds) {
  Worker worker;
  KeInitializeEvent(&worker.go, NotificationEvent, FALSE);
  HANDLE handle = nullptr;
  ASSERT_EQ(
      PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, WorkerRoutine, &worker),
      STATUS_SUCCESS);
  PVOID thread = nullptr;
  ASSERT_EQ(ObReferenceObjectByHandle(handle, THREAD_ALL_ACCESS, PsThreadType, KernelMode, &thread, nullptr),
            STATUS_SUCCESS);
  // The reference taken above keeps the thread object usable after the handle is gone; a second
  // close must find the handle invalid.
  EXPECT_EQ(ZwClose(handle), STATUS_SUCCESS);
  EXPECT_EQ(ZwClose(handle), STATUS_INVALID_HANDLE);

  // A zero timeout only polls. The worker can't have ended, since its event isn't set yet.
  LARGE_INTEGER poll{};
  EXPECT_EQ(KeWaitForSingleObject(thread, Executive, KernelMode, FALSE, &poll), STATUS_TIMEOUT);
  KeSetEvent(&worker.go, 0, FALSE);
  EXPECT_EQ(KeWaitForSingleObject(thread, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
  ObDereferenceObject(thread);

  EXPECT_EQ(worker.irql, PASSIVE_LEVEL);
  EXPECT_EQ(worker.priority, 31);
  EXPECT_EQ(worker.steps, 1);  // terminated: the rest of the routine did not run
  EXPECT_TRUE(worker.unwound);
}

TEST(SystemThread, ClassLibraryThreadStartsWaitsAndReleases) {
  Worker worker;
  // Already signalled, so the worker runs straight through without help from the test.
  KeInitializeEvent(&worker.go, NotificationEvent, TRUE);
  KSystemThread thread;
  ASSERT_EQ(thread.Start(WorkerRoutine, &worker), STATUS_SUCCESS);
  EXPECT_EQ(thread.Wait(), STATUS_SUCCESS);
  // The thread has ended, but its object still answers until Release.
  EXPECT_EQ(KeQueryPriorityThread(thread.ThreadObject()), 31);
  thread.Release();
  EXPECT_FALSE(thread.Started());
}

TEST(SystemThread, DelayExecutionSleepsAtLeastTheInterval) {
  LARGE_INTEGER interval;
  // Negative means relative to now, in units of 100 ns.
  interval.QuadPart = -20000;  // 2 ms
  const ULONGLONG before = KeQueryInterruptTime();
  EXPECT_EQ(KeDelayExecutionThread(KernelMode, FALSE, &interval), STATUS_SUCCESS);
  KeStallExecutionProcessor(50);
  // 20000 units of sleep plus 50 microseconds of stall, which is 500 units, make at least 20500.
  EXPECT_GE(KeQueryInterruptTime() - before, 20500u);
}

}  // namespace

/*
 * Checks events and thread handles through the wait calls. A wait with timeout 0 reads a handle's
 * state without blocking, but a successful one also resets an auto-reset event, so each line
 * depends on what the lines before it consumed. The second test passes a Handshake to a thread
 * that is created suspended, and follows it through its acknowledgement to its exit code.
 */
#include "Platform/Files/Sync.h"

#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Files/LastError.h"

namespace {

TEST(Sync, AutoResetEventsReleaseOneWaitAndManualOnesStaySet) {
  // The second argument picks manual reset and the third the initial state: both events begin
  // unset, and only gate stays set after a wait.
  HANDLE start = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(WaitForSingleObject(start, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(start));
  EXPECT_EQ(WaitForSingleObject(start, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(start, 0), WAIT_TIMEOUT);  // the wait reset it

  EXPECT_TRUE(SetEvent(gate));
  EXPECT_EQ(WaitForSingleObject(gate, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(gate, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(gate));
  EXPECT_EQ(WaitForSingleObject(gate, 10), WAIT_TIMEOUT);

  // Any of several: the lowest signalled index, and only that one is taken.
  HANDLE events[2] = {start, gate};
  // Set in the opposite order to the array, to show that the lowest index wins and not the
  // earliest signal. The first wait consumes start, so the next one reports gate at index 1.
  SetEvent(gate);
  SetEvent(start);
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  // Waiting for all fails here because start was consumed above; once it is set again both are
  // ready, and the wait resets start once more.
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(start);
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(start, 0), WAIT_TIMEOUT);

  EXPECT_TRUE(CloseHandle(start));
  EXPECT_EQ(WaitForSingleObject(start, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(start));
  CloseHandle(gate);
}

// Shared by the test and its thread. It lives on the test's stack, so the thread must have ended
// before the test returns. The priority is atomic because one thread writes it and the other reads
// it.
struct Handshake {
  HANDLE startEvent, ackEvent;
  std::atomic<int> priority{0};
};

DWORD Worker(LPVOID argument) {
  auto* handshake = static_cast<Handshake*>(argument);
  if (WaitForSingleObject(handshake->startEvent, INFINITE) != WAIT_OBJECT_0) return 1;
  // Stored before the acknowledgement is set, so whoever sees ackEvent also finds the priority
  // recorded.
  handshake->priority = GetThreadPriority(GetCurrentThread());
  SetEvent(handshake->ackEvent);
  return 7;
}

TEST(Sync, ThreadHandlesSignalWhenTheThreadEnds) {
  Handshake handshake{CreateEvent(nullptr, FALSE, FALSE, nullptr),
                      CreateEvent(nullptr, FALSE, FALSE, nullptr)};
  DWORD id = 0;
  // Created suspended so that the priority is in place before Worker runs. ResumeThread returns
  // the previous suspend count, hence 1.
  HANDLE thread = CreateThread(nullptr, 0, Worker, &handshake, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_EQ(ResumeThread(thread), 1u);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_TRUE(code == STILL_ACTIVE || code == 7);
  SetEvent(handshake.startEvent);
  HANDLE either[2] = {handshake.ackEvent, thread};
  // The thread may already have ended by now, but the acknowledgement is set before Worker returns
  // and has the lower index, so index 0 is reported either way.
  EXPECT_EQ(WaitForMultipleObjects(2, either, FALSE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(handshake.priority, THREAD_PRIORITY_TIME_CRITICAL);
  CloseHandle(thread);
  CloseHandle(handshake.startEvent);
  CloseHandle(handshake.ackEvent);
}

}  // namespace

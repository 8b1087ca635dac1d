/*
 * Runs a graph on a thread of its own and passes control to and fro through auto-reset events.
 * Launch comes first: the new thread builds the graph, then alternates between an idle loop that
 * waits for the start event and a running loop that waits for the stop event. The quit flag is
 * looked at when a timed wait runs out, so no event is needed to end the worker. Each way out of
 * Work passes through End, which tears the graph down before it signals exit.
 */
#include "Applications/Hallovar/GraphWorker.h"

#include "Platform/Com/ComApi.h"

GraphWorker::GraphWorker(IGraphWorkerHost& host, DWORD roundMilliseconds)
    : host_(host), roundMilliseconds_(roundMilliseconds) {
  for (HANDLE& event : events_) event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
}

GraphWorker::~GraphWorker() {
  if (thread_) {
    quit_ = true;
    JoinThread();
    CloseHandle(thread_);
  }
  for (HANDLE event : events_) CloseHandle(event);
}

DWORD GraphWorker::UiWaitFor(DWORD count, const HANDLE* handles) {
  if (uiWait_) return uiWait_(count, handles);
  return WaitForMultipleObjects(count, handles, FALSE, INFINITE);
}

void GraphWorker::Launch() {
  if (thread_) {
    JoinThread();
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  // A start signal left over from the last worker would otherwise run the new graph unasked.
  for (HANDLE event : events_) ResetEvent(event);
  quit_ = false;
  noWorker_ = false;
  thread_ = CreateThread(nullptr, 0, &GraphWorker::ThreadProc, this, 0, nullptr);
  if (!thread_) noWorker_ = true;
}

bool GraphWorker::Start() {
  if (noWorker_) return false;
  SetThreadPriority(thread_, THREAD_PRIORITY_TIME_CRITICAL);
  SetEvent(events_[kStart]);
  const HANDLE answers[2] = {events_[kAck], events_[kExit]};
  // Index 0 is the acknowledgement; waking on the exit event gives WAIT_OBJECT_0 + 1 and so false.
  return UiWaitFor(2, answers) == WAIT_OBJECT_0;
}

void GraphWorker::Stop() {
  SetEvent(events_[kStop]);
  const HANDLE ack = events_[kAck];
  UiWaitFor(1, &ack);
  SetThreadPriority(thread_, THREAD_PRIORITY_NORMAL);
}

void GraphWorker::WaitForExit() {
  if (noWorker_ || !thread_) return;
  // A worker that ended normally leaves the no-worker flag clear; its thread tells that it is gone even
  // when its exit event was used up by an earlier wait.
  const HANDLE ends[2] = {events_[kExit], thread_};
  UiWaitFor(2, ends);
}

void GraphWorker::JoinThread() {
  if (thread_) UiWaitFor(1, &thread_);
}

DWORD GraphWorker::ThreadProc(LPVOID parameter) {
  CoInitialize(nullptr);
  static_cast<GraphWorker*>(parameter)->Work();
  CoUninitialize();
  return 0;
}

void GraphWorker::End(bool buildFailed) {
  host_.TearDownGraph();
  // The flags are final before the exit event: whoever wakes from it reads them as the worker left them.
  if (buildFailed) {
    noWorker_ = true;
  } else {
    quit_ = false;
  }
  SetEvent(events_[kExit]);
}

void GraphWorker::Work() {
  running_ = false;
  const HRESULT built = host_.BuildGraph();
  if (FAILED(built)) {
    host_.ShowWorkerMessage(QString::asprintf("Failed to build graph: 0x%X", static_cast<unsigned>(built)));
    End(true);
    return;
  }
  while (!quit_) {
    // Idle: wait for Start.
    for (;;) {
      if (WaitForSingleObject(events_[kStart], roundMilliseconds_) == WAIT_OBJECT_0) break;
      if (quit_) {
        End(false);
        return;
      }
    }
    running_ = true;
    seconds_ = 0;
    // Sent before RunGraph, so Start returns without waiting for the graph, and finds running_
    // already true.
    SetEvent(events_[kAck]);
    const HRESULT ran = host_.RunGraph();
    // A failed run is only reported: Start has its acknowledgement, so the worker must still wait
    // for Stop.
    if (FAILED(ran)) {
      host_.ShowWorkerMessage(QString::asprintf("Graph Failed to Play: %X", static_cast<unsigned>(ran)));
    }
    // Running: wait for Stop, counting seconds.
    for (;;) {
      if (WaitForSingleObject(events_[kStop], roundMilliseconds_) == WAIT_OBJECT_0) break;
      if (quit_) {
        running_ = false;
        host_.StopAndRewindGraph();
        host_.ShowStartCaption();
        End(false);
        return;
      }
      // Counts expired waits, not clock time: about one a second with the default 1000 ms round.
      ++seconds_;
      host_.ShowRunTime(seconds_);
    }
    running_ = false;
    host_.StopAndRewindGraph();
    SetEvent(events_[kAck]);
  }
  End(false);
}

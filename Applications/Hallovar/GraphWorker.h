#pragma once
// The graph worker of the demonstration and its start/stop protocol: a thread that builds the graph of the
// current operation, waits to be told to run it, runs it until told to stop, and ends when told to quit.
// The user-interface side talks to it through four auto-reset events: start and stop towards the worker,
// acknowledge and exit back. What the worker does to the graph and the dialog goes through the host.

#include <QString>
#include <atomic>
#include <functional>

#include "Platform/Com/Unknown.h"
#include "Platform/Files/Sync.h"

class IGraphWorkerHost {
 public:
  virtual ~IGraphWorkerHost() = default;
  // Builds the graph of the current operation; E_FAIL for an operation without a graph.
  virtual HRESULT BuildGraph() = 0;
  // Runs the built graph (VFW_E_WRONG_STATE without one).
  virtual HRESULT RunGraph() = 0;
  virtual void StopAndRewindGraph() = 0;
  virtual void TearDownGraph() = 0;
  // A message box shown from the worker thread.
  virtual void ShowWorkerMessage(const QString& text) = 0;
  // The run time box, once a second while the graph runs.
  virtual void ShowRunTime(DWORD seconds) = 0;
  // The worker quit while the graph ran: the Start button reads "Start" again.
  virtual void ShowStartCaption() = 0;
};

class GraphWorker {
 public:
  // A wait of the user-interface thread on the handles, without time limit; returns as
  // WaitForMultipleObjects.
  using UiWait = std::function<DWORD(DWORD count, const HANDLE* handles)>;

  explicit GraphWorker(IGraphWorkerHost& host, DWORD roundMilliseconds = 1000);
  ~GraphWorker();
  GraphWorker(const GraphWorker&) = delete;
  GraphWorker& operator=(const GraphWorker&) = delete;

  // The wait the user-interface side uses (default: a plain wait).
  void SetUiWait(UiWait wait) { uiWait_ = std::move(wait); }

  // Discards any signal left on the events, clears the quit and no-worker flags and starts a new worker at
  // normal priority. The previous worker must have ended.
  void Launch();

  // Start: raises the worker to time-critical priority, signals start and waits for the acknowledgement or
  // the worker's end (a build that failed meanwhile). False when no worker is alive or it ended.
  bool Start();
  // Stop: signals stop, waits for the acknowledgement and puts the worker back to normal priority.
  void Stop();

  // Asks the worker to end (it sees the request at its next round at the latest).
  void RequestQuit() { quit_ = true; }
  // Waits for the end of a live worker (no-worker flag clear) through the exit event.
  void WaitForExit();
  // Waits until the worker thread itself has ended (after its exit event, it still leaves COM).
  void JoinThread();

  bool NoWorker() const { return noWorker_; }
  bool Running() const { return running_; }
  bool QuitRequested() const { return quit_; }
  HANDLE Thread() const { return thread_; }
  HANDLE ExitEvent() const { return events_[kExit]; }

 private:
  enum { kStart, kStop, kAck, kExit, kEventCount };

  static DWORD ThreadProc(LPVOID parameter);
  void Work();
  // The worker's way out: teardown, flags, exit event; nothing of this object is touched afterwards.
  void End(bool buildFailed);
  DWORD UiWaitFor(DWORD count, const HANDLE* handles);

  IGraphWorkerHost& host_;
  const DWORD roundMilliseconds_;
  HANDLE events_[kEventCount]{};
  HANDLE thread_ = nullptr;
  UiWait uiWait_;
  // Single flags written by one thread and read by the other.
  std::atomic<bool> quit_{false};
  std::atomic<bool> noWorker_{true};
  std::atomic<bool> running_{false};
  DWORD seconds_ = 0;  // worker thread only
};

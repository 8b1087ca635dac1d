/*
 * Drives a worker thread from the test thread and compares the calls it makes on a recording host.
 * The host's mutex guards the log and the run times that both threads touch, and its one condition
 * variable serves the held build as well as the wait for run times. Each test lets its worker end
 * before it compares the log, so that no late call can change the result.
 */
#include "Applications/Hallovar/GraphWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "Platform/DirectShow/DirectShowTypes.h"

namespace {

// Records what the worker does to the graph and the dialog; the build can be held until released.
class FakeHost : public IGraphWorkerHost {
 public:
  // Both results are set without the mutex, so change them only while no worker is building or
  // running.
  HRESULT buildResult = S_OK;
  HRESULT runResult = S_OK;

  HRESULT BuildGraph() override {
    std::unique_lock lock(mutex_);
    // The wait gives up the mutex while it blocks, which lets ReleaseBuild take it. The predicate
    // also covers a release that came before the wait.
    changed_.wait(lock, [&] { return buildReleased_; });
    log_.push_back("build");
    return buildResult;
  }
  HRESULT RunGraph() override { return Note("run", runResult); }
  void StopAndRewindGraph() override { Note("stop", S_OK); }
  void TearDownGraph() override { Note("teardown", S_OK); }
  void ShowWorkerMessage(const QString& text) override { Note("message " + text.toStdString(), S_OK); }
  void ShowRunTime(DWORD seconds) override {
    std::lock_guard lock(mutex_);
    runTimes_.push_back(seconds);
    changed_.notify_all();
  }
  void ShowStartCaption() override { Note("caption", S_OK); }

  // Call this before Launch: it takes no lock, and a build that has already passed its wait is not
  // held back.
  void HoldBuild() { buildReleased_ = false; }
  void ReleaseBuild() {
    std::lock_guard lock(mutex_);
    buildReleased_ = true;
    changed_.notify_all();
  }
  // Waits (bounded) until the run time box has been written count times.
  bool WaitForRunTimes(size_t count) {
    std::unique_lock lock(mutex_);
    // A worker that never reports gives false after 30 seconds, so the test fails and does not
    // hang.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return runTimes_.size() >= count; });
  }
  std::vector<DWORD> RunTimes() {
    std::lock_guard lock(mutex_);
    return runTimes_;
  }
  void ClearRunTimes() {
    std::lock_guard lock(mutex_);
    runTimes_.clear();
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  HRESULT Note(const std::string& what, HRESULT result) {
    std::lock_guard lock(mutex_);
    log_.push_back(what);
    return result;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool buildReleased_ = true;
  std::vector<std::string> log_;
  std::vector<DWORD> runTimes_;
};

using Log = std::vector<std::string>;

// Start pressed on another thread while this one releases the build.
bool StartWhileBuilding(GraphWorker& worker, FakeHost& host) {
  // The thread function captures nothing, so the worker and the result travel through this struct.
  // It lives on this stack frame, which is why the thread must have ended before the function
  // returns.
  struct Args {
    GraphWorker* worker;
    bool started;
  } args{&worker, false};
  HANDLE ui = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* a = static_cast<Args*>(p);
        a->started = a->worker->Start();
        return 0;
      },
      &args, 0, nullptr);
  // Nothing makes the other thread reach Start first. The release may come before or during the
  // call, and the tests expect the same outcome either way.
  host.ReleaseBuild();
  WaitForSingleObject(ui, INFINITE);
  CloseHandle(ui);
  return args.started;
}

class GraphWorkerTest : public ::testing::Test {
 protected:
  // Declared before the worker so that it outlives it: destroying a live worker still calls the
  // host.
  FakeHost host;
  GraphWorker worker{host, 5};

  // Returns only after the thread has ended, so the teardown is in the log by then.
  void Quit() {
    worker.RequestQuit();
    worker.WaitForExit();
    worker.JoinThread();
  }
};

TEST_F(GraphWorkerTest, FailedBuildIsReportedOnceAndLeavesNoWorker) {
  host.buildResult = E_FAIL;
  worker.Launch();
  // No quit is requested here: a failed build has to end the worker and signal the event by
  // itself.
  WaitForSingleObject(worker.ExitEvent(), INFINITE);
  worker.JoinThread();
  EXPECT_TRUE(worker.NoWorker());
  EXPECT_EQ(host.Log(), (Log{"build", "message Failed to build graph: 0x80004005", "teardown"}));
  // Start after the failed build does nothing.
  EXPECT_FALSE(worker.Start());
  EXPECT_EQ(host.Log().size(), 3u);
}

TEST_F(GraphWorkerTest, StartDuringAFailingBuildEndsWithTheExitEventAndARestartBuildsAgain) {
  host.buildResult = E_FAIL;
  host.HoldBuild();
  worker.Launch();
  const bool started = StartWhileBuilding(worker, host);
  EXPECT_FALSE(started);
  EXPECT_TRUE(worker.NoWorker());

  // The Start signal left by the failed build is discarded: the new worker stays idle until told.
  host.buildResult = S_OK;
  // Launch follows without a call to JoinThread, here and again below, so it has to accept a
  // previous worker that ended on its own or on request.
  worker.Launch();
  // A second change of settings replaces that worker as the dialog does.
  worker.RequestQuit();
  worker.WaitForExit();
  worker.Launch();
  EXPECT_FALSE(worker.NoWorker());
  EXPECT_FALSE(worker.Running());
  Quit();
  const Log log = host.Log();
  // A Start signal left over from the failed build would show up here as a run.
  EXPECT_EQ(std::count(log.begin(), log.end(), "run"), 0);
}

TEST_F(GraphWorkerTest, StartWhileBuildingRunsOnceTheBuildSucceeds) {
  host.HoldBuild();
  worker.Launch();
  const bool started = StartWhileBuilding(worker, host);
  EXPECT_TRUE(started);
  EXPECT_TRUE(worker.Running());
  worker.Stop();
  EXPECT_FALSE(worker.Running());
  Quit();
  EXPECT_EQ(host.Log(), (Log{"build", "run", "stop", "teardown"}));
}

TEST_F(GraphWorkerTest, RunTimeCountsFromOneEachRunAndPriorityIsTimeCriticalOnlyWhileRunning) {
  worker.Launch();
  ASSERT_TRUE(worker.Start());
  EXPECT_EQ(GetThreadPriority(worker.Thread()), THREAD_PRIORITY_TIME_CRITICAL);
  ASSERT_TRUE(host.WaitForRunTimes(3));
  worker.Stop();
  EXPECT_EQ(GetThreadPriority(worker.Thread()), THREAD_PRIORITY_NORMAL);
  const std::vector<DWORD> first = host.RunTimes();
  // More than three times may have arrived before Stop, so every entry is checked against its
  // index: 1, 2, 3 and so on.
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], i + 1);

  // Cleared while the graph is stopped, so the front entry below belongs to the second run and
  // shows that counting began again at 1.
  host.ClearRunTimes();
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(host.WaitForRunTimes(1));
  EXPECT_EQ(host.RunTimes().front(), 1u);
  worker.Stop();
  Quit();
  EXPECT_EQ(host.Log(), (Log{"build", "run", "stop", "run", "stop", "teardown"}));
}

// A failed run still leaves the worker in its running state, so Stop goes through the same path
// and the graph gets its stop call.
TEST_F(GraphWorkerTest, AFailedRunIsReportedAndStopStillStopsTheGraph) {
  host.runResult = VFW_E_WRONG_STATE;
  worker.Launch();
  ASSERT_TRUE(worker.Start());
  EXPECT_TRUE(worker.Running());
  worker.Stop();
  Quit();
  EXPECT_EQ(host.Log(), (Log{"build", "run", "message Graph Failed to Play: 80040227", "stop", "teardown"}));
}

// The caption call appears only when a quit interrupts a run; quitting after Stop logs none.
// NoWorker stays false after a requested quit, unlike after a failed build.
TEST_F(GraphWorkerTest, QuitWhileRunningStopsTearsDownAndResetsTheCaption) {
  worker.Launch();
  ASSERT_TRUE(worker.Start());
  Quit();
  EXPECT_FALSE(worker.Running());
  EXPECT_FALSE(worker.NoWorker());
  EXPECT_EQ(host.Log(), (Log{"build", "run", "stop", "caption", "teardown"}));
}

// Created on the heap so that it can be destroyed before the log is read. The fixture's own worker
// is never launched here and adds nothing to the log.
TEST_F(GraphWorkerTest, DestroyingTheWorkerEndsALiveThread) {
  auto* own = new GraphWorker(host, 5);
  own->Launch();
  delete own;
  EXPECT_EQ(host.Log(), (Log{"build", "teardown"}));
}

}  // namespace

#include "Platform/Kernel/RegisterWatch.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>

#include "Platform/Kernel/KernelInternal.h"

namespace ztc::kernel {

struct ThreadAlert {
  std::mutex mutex;  // guards the sleep on wake against a concurrent alert
  std::condition_variable wake;
  std::atomic<bool> alerted{false};
  std::shared_ptr<DeviceAlerts> watched;

  ThreadAlert() {
    // Sleeps of a few microseconds are how the kernel's short stalls and poll steps wait: the default slack
    // of 50 us would stretch each one many times over.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
  }
  ~ThreadAlert() {
    if (watched) watched->Unwatch(this);
  }
};

namespace {

ThreadAlert& CurrentThread() {
  thread_local ThreadAlert alert;
  return alert;
}

}  // namespace

void DeviceAlerts::Changed() {
  std::lock_guard lock(mutex_);
  for (ThreadAlert* thread : watchers_) {
    {
      std::lock_guard threadLock(thread->mutex);
      thread->alerted = true;
    }
    thread->wake.notify_one();
  }
}

void DeviceAlerts::Watch(ThreadAlert* thread) {
  std::lock_guard lock(mutex_);
  watchers_.push_back(thread);
}

void DeviceAlerts::Unwatch(ThreadAlert* thread) {
  std::lock_guard lock(mutex_);
  std::erase(watchers_, thread);
}

void NoteRegisterRead(const std::shared_ptr<DeviceAlerts>& alerts) {
  ThreadAlert& self = CurrentThread();
  if (self.watched != alerts) {
    if (self.watched) self.watched->Unwatch(&self);
    self.watched = alerts;
    if (alerts) alerts->Watch(&self);
  }
  // The read that follows sees what an earlier alert was about.
  self.alerted.store(false, std::memory_order_relaxed);
}

bool SleepAlertable(std::int64_t deadline) {
  ThreadAlert& self = CurrentThread();
  std::unique_lock lock(self.mutex);
  for (;;) {
    if (self.alerted) {
      self.alerted = false;
      return true;
    }
    const std::int64_t remaining = deadline - MonotonicTicks();
    if (remaining <= 0) return false;
    self.wake.wait_for(lock, std::chrono::nanoseconds(remaining * 100));
  }
}

void SleepUntil(std::int64_t deadline) {
  (void)CurrentThread();  // its timer slack
  timespec until{};
  until.tv_sec = static_cast<time_t>(deadline / 10000000);
  until.tv_nsec = static_cast<long>(deadline % 10000000) * 100;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace ztc::kernel

/*
 * Implements events, thread handles and waits on top of the C++ standard library. Event and thread
 * state changes under one process-wide lock, and a change that can end a wait is followed by a
 * notification on one shared condition. A wait takes references to its objects, then tests them
 * again after each wake-up until they satisfy it or the time is up. Thread creation uses the same
 * lock and condition to pass the new thread's id to its creator and to hold a suspended thread
 * back.
 */
#include "Platform/Files/Sync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Platform/Files/LastError.h"
#include "Platform/Files/OwnThreads.h"

namespace {

// One lock and one condition for every waitable object: a wait on several objects of any kind then needs
// no ordering of per-object locks. Waits are short and few, so the shared condition costs nothing.
std::mutex& WaitLock() {
  // Allocated once and never freed, so a thread still running while the process exits does not
  // meet a destroyed mutex.
  static auto* lock = new std::mutex;
  return *lock;
}
std::condition_variable& WaitChanged() {
  static auto* changed = new std::condition_variable;
  return *changed;
}

// A wait calls Signalled and then Acquire without releasing the lock in between, so two waiters
// cannot both consume one setting of an auto-reset event.
class Waitable : public ztc::win32::HandleObject {
 public:
  // Both under WaitLock().
  virtual bool Signalled() const = 0;
  virtual void Acquire() {}  // what a satisfied wait does to the object
};

class EventObject final : public Waitable {
 public:
  EventObject(bool manualReset, bool initialState) : manualReset_(manualReset), signalled_(initialState) {}
  bool Signalled() const override { return signalled_; }
  void Acquire() override {
    if (!manualReset_) signalled_ = false;
  }
  void Set(bool signalled) { signalled_ = signalled; }

 private:
  const bool manualReset_;
  bool signalled_;
};

class ThreadObject final : public Waitable {
 public:
  bool Signalled() const override { return ended; }
  bool ended = false;      // under WaitLock()
  bool suspended = false;  // under WaitLock()
  DWORD exitCode = STILL_ACTIVE;
  int priority = THREAD_PRIORITY_NORMAL;
  DWORD id = 0;
};

thread_local int currentPriority = THREAD_PRIORITY_NORMAL;  // of threads not made by CreateThread
thread_local std::shared_ptr<ThreadObject> currentThread;

const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

std::shared_ptr<Waitable> FindWaitable(HANDLE handle) {
  return ztc::win32::FindHandleOf<Waitable>(handle);
}

// A notification also wakes waiters of unrelated objects, so each wake-up leads back to the test.
// The deadline is fixed before the loop, so such wake-ups do not lengthen the wait. With
// milliseconds 0 an unsatisfied wait ends in WAIT_TIMEOUT without blocking for a signal.
DWORD Wait(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD milliseconds) {
  // Under the lock: the result when the wait is satisfied now (and the objects acquired), else nothing.
  auto satisfied = [&]() -> std::optional<DWORD> {
    if (waitAll) {
      for (const auto& object : objects)
        if (!object->Signalled()) return std::nullopt;
      // Reached only when all objects are signalled. If A is set and B is not, A stays set and
      // other waiters can still take it.
      for (const auto& object : objects) object->Acquire();
      return WAIT_OBJECT_0;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]->Signalled()) {
        objects[i]->Acquire();
        return WAIT_OBJECT_0 + static_cast<DWORD>(i);
      }
    }
    return std::nullopt;
  };
  std::unique_lock lock(WaitLock());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (auto result = satisfied()) return *result;
    if (milliseconds == INFINITE) {
      WaitChanged().wait(lock);
    } else if (WaitChanged().wait_until(lock, deadline) == std::cv_status::timeout) {
      // The state can change between the timeout and regaining the lock, so a last test keeps such
      // a signal from being reported as a timeout.
      if (auto result = satisfied()) return *result;
      return WAIT_TIMEOUT;
    }
  }
}

}  // namespace

HANDLE CreateEvent(const void*, BOOL manualReset, BOOL initialState, LPCSTR name) {
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // Win32 callers may read the last error after a successful CreateEvent to detect an existing
  // event, so a leftover code must not survive.
  SetLastError(0);
  return ztc::win32::AddHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

static BOOL SetEventState(HANDLE handle, bool signalled) {
  auto event = ztc::win32::FindHandleOf<EventObject>(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(WaitLock());
    event->Set(signalled);
  }
  // The shared condition cannot single out one waiter, so all wake; for an auto-reset event the
  // first satisfied one resets it and the others find it unset. A reset ends no wait and needs no
  // notification.
  if (signalled) WaitChanged().notify_all();
  return TRUE;
}

BOOL SetEvent(HANDLE event) {
  return SetEventState(event, true);
}

BOOL ResetEvent(HANDLE event) {
  return SetEventState(event, false);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Waitable>> objects;
  for (DWORD i = 0; i < count; ++i) {
    // The reference keeps the object alive during the wait even if its handle is closed meanwhile.
    // One bad handle fails the call before any object is acquired.
    auto object = FindWaitable(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  return Wait(objects, waitAll != FALSE, milliseconds);
}

HANDLE CreateThread(const void*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>();
  object->suspended = (creationFlags & CREATE_SUSPENDED) != 0;
  HANDLE handle = ztc::win32::AddHandle(object);
  // The id is known before the thread runs its procedure, so that the caller gets it at once. The
  // hand-over uses only the shared wait lock, which outlives both threads.
  try {
    ztc::files::StartOwnThread([object, start, parameter] {
      {
        std::unique_lock lock(WaitLock());
        object->id = static_cast<DWORD>(::syscall(SYS_gettid));
        WaitChanged().notify_all();
        // Waiting releases the lock, so the creator can read the id while this thread is still
        // suspended. The condition is tested first, so a thread that is not suspended goes
        // straight on.
        WaitChanged().wait(lock, [&] { return !object->suspended; });
      }
      currentThread = object;
      const DWORD code = start(parameter);
      currentThread.reset();
      {
        std::lock_guard lock(WaitLock());
        // The exit code and the end are set under one lock, so a waiter that sees the thread ended
        // also finds its code.
        object->exitCode = code;
        object->ended = true;
      }
      WaitChanged().notify_all();
    });
  } catch (...) {
    ztc::win32::RemoveHandle(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::unique_lock lock(WaitLock());
  WaitChanged().wait(lock, [&] { return object->id != 0; });
  if (threadId) *threadId = object->id;
  return handle;
}

DWORD ResumeThread(HANDLE handle) {
  auto thread = ztc::win32::FindHandleOf<ThreadObject>(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  DWORD previous = 0;
  {
    std::lock_guard lock(WaitLock());
    // Suspension is a flag, not a count: the result is 1 for a thread that was held and 0
    // otherwise, and a single call releases it.
    previous = thread->suspended ? 1 : 0;
    thread->suspended = false;
  }
  WaitChanged().notify_all();
  return previous;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  auto thread = ztc::win32::FindHandleOf<ThreadObject>(handle);
  if (!thread || !exitCode) {
    SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(WaitLock());
  *exitCode = thread->exitCode;
  return TRUE;
}

HANDLE GetCurrentThread() {
  return kCurrentThread;
}

DWORD GetCurrentThreadId() {
  return static_cast<DWORD>(::syscall(SYS_gettid));
}

DWORD GetCurrentProcessId() {
  return static_cast<DWORD>(::getpid());
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
  if (handle == kCurrentThread) {
    currentPriority = priority;
    if (currentThread) {
      std::lock_guard lock(WaitLock());
      currentThread->priority = priority;
    }
    return TRUE;
  }
  auto thread = ztc::win32::FindHandleOf<ThreadObject>(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(WaitLock());
  thread->priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE handle) {
  if (handle == kCurrentThread) {
    // The object is preferred to currentPriority because another thread may have changed the
    // priority through the handle.
    if (currentThread) {
      std::lock_guard lock(WaitLock());
      return currentThread->priority;
    }
    return currentPriority;
  }
  auto thread = ztc::win32::FindHandleOf<ThreadObject>(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  std::lock_guard lock(WaitLock());
  return thread->priority;
}

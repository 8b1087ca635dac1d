/*
 * Runs kernel system threads on host threads and keeps the table that maps handles to kernel
 * objects and counts pointer references to them. A handle and a set of counted references each
 * hold one shared pointer to the object, so it lives until both are gone and the running thread
 * has let go too. The new thread publishes its state in a thread-local, runs the start routine,
 * then signals its dispatcher object. The table's mutex guards handles and references, while the
 * signal state belongs to the dispatcher's mutex.
 */
#include "Platform/Kernel/Threads.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "Platform/Files/OwnThreads.h"
#include "Platform/Kernel/Handles.h"
#include "Platform/Kernel/KernelInternal.h"

namespace {
// Only the addresses of these tags matter: two objects have two addresses, so their equal values
// do not make the types equal.
const char threadTypeTag = 0;
const char fileTypeTag = 0;
}  // namespace

const POBJECT_TYPE PsThreadType = &threadTypeTag;
const POBJECT_TYPE IoFileObjectType = &fileTypeTag;

namespace ztc::kernel {

// The object must stay at one address, because State points back to it and the body address is the
// key for its references.
class ThreadState final : public KernelObject {
 public:
  explicit ThreadState(bool system) : system_(system) {
    thread_.Header.Type = ThreadObject;
    thread_.Header.SignalState = 0;
    thread_.State = this;
  }
  POBJECT_TYPE Type() const override { return PsThreadType; }
  PVOID Body() override { return &thread_; }
  KTHREAD* Thread() { return &thread_; }
  // False for a host thread adopted by KeGetCurrentThread, which PsTerminateSystemThread refuses
  // to end.
  bool System() const { return system_; }
  std::atomic<KPRIORITY> priority{8};

 private:
  KTHREAD thread_;
  const bool system_;
};

namespace {

// Unwinds a system thread to its start when it calls PsTerminateSystemThread.
struct ThreadExit {
  NTSTATUS status;
};

struct HandleTable {
  std::mutex mutex;  // guards every member
  std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> handles;
  // One owner is kept per body, however high the count, and the entry goes when the count reaches
  // 0.
  std::unordered_map<PVOID, std::pair<std::shared_ptr<KernelObject>, long>> references;  // by body
  // Handles run 4, 8, 12 and so on, and a closed value is not handed out again, so a stale handle
  // is not found.
  ULONG_PTR next = 4;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // lives until the process ends, for threads ending late
  return *table;
}

thread_local std::shared_ptr<ThreadState> currentThread;

constexpr ULONG kInvalidThreadTermination = 0x4C;
constexpr ULONG kReferenceUnderflow = 0x18;

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  HANDLE handle = reinterpret_cast<HANDLE>(table.next);
  table.next += 4;
  table.handles.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.handles.find(handle);
  return found == table.handles.end() ? nullptr : found->second;
}

bool RemoveHandle(HANDLE handle) {
  // Locals are destroyed in reverse order, so the mutex is free before a destructor runs that
  // might itself use the table.
  std::shared_ptr<KernelObject> object;  // released after the lock
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.handles.find(handle);
  if (found == table.handles.end()) return false;
  object = std::move(found->second);
  table.handles.erase(found);
  return true;
}

void SignalThreadObject(KTHREAD* thread) {
  // State and wake-up change under one lock, so a waiter checking under that lock cannot miss the
  // signal in between.
  std::lock_guard lock(Dispatcher().mutex);
  thread->Header.SignalState = 1;
  WakeWaiters(&thread->Header);
}

}  // namespace ztc::kernel

using ztc::kernel::ThreadState;

NTSTATUS PsCreateSystemThread(PHANDLE threadHandle, ACCESS_MASK, POBJECT_ATTRIBUTES, HANDLE,
                              PCLIENT_ID clientId, PKSTART_ROUTINE startRoutine, PVOID startContext) {
  if (threadHandle == nullptr || startRoutine == nullptr) return STATUS_INVALID_PARAMETER;
  auto state = std::make_shared<ThreadState>(true);
  try {
    // The captured pointer keeps the object alive if the handle is closed while the thread runs. A
    // thread that ends early still gets a valid handle, already signalled.
    ztc::files::StartOwnThread([state, startRoutine, startContext] {
      ztc::kernel::currentThread = state;
      try {
        startRoutine(startContext);
      } catch (const ztc::kernel::ThreadExit&) {
      }
      // An exit by exception may skip the routine's own lowering of the IRQL.
      ztc::kernel::SetCurrentIrql(PASSIVE_LEVEL);
      ztc::kernel::SignalThreadObject(state->Thread());
      ztc::kernel::currentThread.reset();
    });
  } catch (...) {
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  *threadHandle = ztc::kernel::InsertHandle(state);
  if (clientId != nullptr) {
    clientId->UniqueProcess = nullptr;
    // The client id is the handle value itself, not a separate number.
    clientId->UniqueThread = *threadHandle;
  }
  return STATUS_SUCCESS;
}

NTSTATUS PsTerminateSystemThread(NTSTATUS exitStatus) {
  if (!ztc::kernel::currentThread || !ztc::kernel::currentThread->System()) {
    KeBugCheckEx(ztc::kernel::kInvalidThreadTermination, static_cast<ULONG>(exitStatus), 0, 0, 0);
  }
  // The exception must reach the thread's start, so code in between must not swallow it.
  throw ztc::kernel::ThreadExit{exitStatus};
}

PKTHREAD KeGetCurrentThread() {
  // A host thread not started here gets its state on the first call and keeps it until the thread
  // ends.
  if (!ztc::kernel::currentThread) ztc::kernel::currentThread = std::make_shared<ThreadState>(false);
  return ztc::kernel::currentThread->Thread();
}

PETHREAD PsGetCurrentThread() {
  return KeGetCurrentThread();
}

KPRIORITY KeSetPriorityThread(PKTHREAD thread, KPRIORITY priority) {
  return thread->State->priority.exchange(priority);
}

KPRIORITY KeQueryPriorityThread(PKTHREAD thread) {
  return thread->State->priority.load();
}

NTSTATUS ObReferenceObjectByHandle(HANDLE handle, ACCESS_MASK, POBJECT_TYPE objectType, KPROCESSOR_MODE,
                                   PVOID* object, PVOID) {
  // This pointer keeps the object alive if ZwClose removes the handle before the second lock is
  // taken.
  auto found = ztc::kernel::LookupHandle(handle);
  if (!found) return STATUS_INVALID_HANDLE;
  if (objectType != nullptr && found->Type() != objectType) return STATUS_OBJECT_TYPE_MISMATCH;
  PVOID body = found->Body();
  auto& table = ztc::kernel::Table();
  {
    std::lock_guard lock(table.mutex);
    // A new entry starts with no owner and count 0. Two calls make the count 2, and two
    // dereferences then remove the entry, whether or not the handle is still open.
    auto& entry = table.references[body];
    if (!entry.first) entry.first = found;
    ++entry.second;
  }
  *object = body;
  return STATUS_SUCCESS;
}

void ObReferenceObject(PVOID object) {
  auto& table = ztc::kernel::Table();
  std::lock_guard lock(table.mutex);
  auto found = table.references.find(object);
  // Only a body first referenced through a handle has an entry; a bare KeGetCurrentThread pointer
  // does not qualify.
  if (found == table.references.end()) KeBugCheckEx(ztc::kernel::kReferenceUnderflow, 0, 0, 0, 0);
  ++found->second.second;
}

void ObDereferenceObject(PVOID object) {
  std::shared_ptr<ztc::kernel::KernelObject> last;  // released after the lock
  auto& table = ztc::kernel::Table();
  std::lock_guard lock(table.mutex);
  auto found = table.references.find(object);
  if (found == table.references.end()) {
    KeBugCheckEx(ztc::kernel::kReferenceUnderflow, reinterpret_cast<ULONG_PTR>(object), 0, 0, 0);
  }
  if (--found->second.second == 0) {
    last = std::move(found->second.first);
    table.references.erase(found);
  }
}

NTSTATUS ZwClose(HANDLE handle) {
  return ztc::kernel::RemoveHandle(handle) ? STATUS_SUCCESS : STATUS_INVALID_HANDLE;
}

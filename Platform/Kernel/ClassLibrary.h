#pragma once
// The kernel class library: thin objects over the kernel calls, for drivers written in that style. Each
// object owns what it creates (a thread reference, a key handle, a connected interrupt) and gives it up when
// destroyed.

#include "Platform/Kernel/Dispatcher.h"
#include "Platform/Kernel/Interrupts.h"
#include "Platform/Kernel/KernelRegistry.h"
#include "Platform/Kernel/Threads.h"

// Anything a thread can wait on.
class KDispatcherObject {
 public:
  virtual ~KDispatcherObject() = default;
  virtual PVOID DispatcherObject() = 0;
  // STATUS_SUCCESS or STATUS_TIMEOUT; timeout as for KeWaitForSingleObject (null: for ever).
  NTSTATUS Wait(PLARGE_INTEGER timeout = nullptr, KPROCESSOR_MODE mode = KernelMode,
                BOOLEAN alertable = FALSE, KWAIT_REASON reason = Executive) {
    return KeWaitForSingleObject(DispatcherObject(), reason, mode, alertable, timeout);
  }
};

class KEvent : public KDispatcherObject {
 public:
  explicit KEvent(EVENT_TYPE type = NotificationEvent, BOOLEAN state = FALSE) { Initialize(type, state); }
  void Initialize(EVENT_TYPE type, BOOLEAN state = FALSE) { KeInitializeEvent(&event_, type, state); }
  LONG Set(KPRIORITY increment = IO_NO_INCREMENT, BOOLEAN wait = FALSE) {
    return KeSetEvent(&event_, increment, wait);
  }
  void Clear() { KeClearEvent(&event_); }
  LONG Reset() { return KeResetEvent(&event_); }
  LONG State() { return KeReadStateEvent(&event_); }
  PVOID DispatcherObject() override { return &event_; }
  operator PKEVENT() { return &event_; }

 private:
  KEVENT event_;
};

class KSemaphore : public KDispatcherObject {
 public:
  KSemaphore(LONG count = 0, LONG limit = 0x7FFFFFFF) { Initialize(count, limit); }
  void Initialize(LONG count, LONG limit) { KeInitializeSemaphore(&semaphore_, count, limit); }
  LONG Release(LONG adjustment = 1, KPRIORITY increment = SEMAPHORE_INCREMENT, BOOLEAN wait = FALSE) {
    return KeReleaseSemaphore(&semaphore_, increment, adjustment, wait);
  }
  LONG State() { return KeReadStateSemaphore(&semaphore_); }
  PVOID DispatcherObject() override { return &semaphore_; }
  operator PKSEMAPHORE() { return &semaphore_; }

 private:
  KSEMAPHORE semaphore_;
};

// A system thread and a counted reference to its thread object.
class KSystemThread : public KDispatcherObject {
 public:
  KSystemThread() = default;
  ~KSystemThread() override;
  KSystemThread(const KSystemThread&) = delete;
  KSystemThread& operator=(const KSystemThread&) = delete;

  NTSTATUS Start(PKSTART_ROUTINE routine, PVOID context, ACCESS_MASK access = THREAD_ALL_ACCESS);
  // Drops the reference (after the thread ended, or to let it run on alone).
  void Release();
  KPRIORITY SetPriority(KPRIORITY priority) { return KeSetPriorityThread(thread_, priority); }
  bool Started() const { return thread_ != nullptr; }
  PKTHREAD ThreadObject() const { return thread_; }
  PVOID DispatcherObject() override { return thread_; }
  // Ends the calling system thread.
  [[noreturn]] static void Terminate(NTSTATUS status) { PsTerminateSystemThread(status); }

 private:
  PKTHREAD thread_ = nullptr;
};

// The first interrupt resource of a translated resource list, connected to a service routine.
class KInterrupt {
 public:
  KInterrupt() = default;
  ~KInterrupt() { Disconnect(); }
  KInterrupt(const KInterrupt&) = delete;
  KInterrupt& operator=(const KInterrupt&) = delete;

  // Takes vector, level, affinity, mode (latched or level) and sharing from the ordinal-th interrupt
  // resource; STATUS_RESOURCE_TYPE_NOT_FOUND when there is none.
  NTSTATUS InitializeFromResource(const CM_RESOURCE_LIST* translated, ULONG ordinal = 0);
  NTSTATUS Connect(PKSERVICE_ROUTINE routine, PVOID context);
  void Disconnect();
  bool IsConnected() const { return interrupt_ != nullptr; }
  // Runs routine under the interrupt lock when connected, directly otherwise.
  BOOLEAN Synchronize(PKSYNCHRONIZE_ROUTINE routine, PVOID context);
  operator PKINTERRUPT() const { return interrupt_; }

 private:
  PKINTERRUPT interrupt_ = nullptr;
  ULONG vector_ = 0;
  KIRQL irql_ = 0;
  KAFFINITY affinity_ = 0;
  KINTERRUPT_MODE mode_ = LevelSensitive;
  BOOLEAN shared_ = FALSE;
  bool initialized_ = false;
};

class KDpc {
 public:
  KDpc() { KeInitializeDpc(&dpc_, nullptr, nullptr); }
  void Setup(PKDEFERRED_ROUTINE routine, PVOID context) { KeInitializeDpc(&dpc_, routine, context); }
  BOOLEAN Request(PVOID argument1 = nullptr, PVOID argument2 = nullptr) {
    return KeInsertQueueDpc(&dpc_, argument1, argument2);
  }
  BOOLEAN Cancel() { return KeRemoveQueueDpc(&dpc_); }
  operator PKDPC() { return &dpc_; }

 private:
  KDPC dpc_;
};

// A registry key given as a kernel registry path and an optional subkey below it.
class KRegistryKey {
 public:
  KRegistryKey(PCUNICODE_STRING registryPath, PCWSTR subKey = nullptr, ACCESS_MASK access = KEY_READ,
               bool create = false);
  ~KRegistryKey();
  KRegistryKey(const KRegistryKey&) = delete;
  KRegistryKey& operator=(const KRegistryKey&) = delete;

  // STATUS_SUCCESS when the key is open, else why it is not.
  NTSTATUS LastError() const { return lastError_; }
  // A REG_DWORD value; STATUS_OBJECT_TYPE_MISMATCH for a value of another type or size (value unchanged).
  NTSTATUS QueryValue(PCWSTR name, ULONG& value);
  // Any value: type and up to size bytes; size := the bytes the value holds.
  NTSTATUS QueryValue(PCWSTR name, ULONG& type, PVOID data, ULONG& size);
  NTSTATUS WriteValue(PCWSTR name, ULONG value);
  NTSTATUS WriteValue(PCWSTR name, ULONG type, const void* data, ULONG size);
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
  NTSTATUS lastError_ = STATUS_UNSUCCESSFUL;
};

#pragma once
// System threads, kernel handles and object references.
//
// A system thread is a host thread that runs its start routine at PASSIVE_LEVEL. Its thread object is a
// dispatcher object that becomes signalled when the routine returns or calls PsTerminateSystemThread.
// Priorities are recorded and read back; the host scheduler does not apply them. A handle names a kernel
// object (a thread, a file, a registry key) until ZwClose; ObReferenceObjectByHandle gives a counted pointer
// to the object.

#include "Platform/Kernel/Dispatcher.h"

namespace ztc::kernel {
class ThreadState;
}

struct KTHREAD {
  DISPATCHER_HEADER Header;
  ztc::kernel::ThreadState* State;  // owned by the kernel
};
using PKTHREAD = KTHREAD*;
using PRKTHREAD = KTHREAD*;
using ETHREAD = KTHREAD;
using PETHREAD = KTHREAD*;
using PEPROCESS = void*;

struct CLIENT_ID {
  HANDLE UniqueProcess;
  HANDLE UniqueThread;
};
using PCLIENT_ID = CLIENT_ID*;

struct OBJECT_ATTRIBUTES;
using POBJECT_ATTRIBUTES = OBJECT_ATTRIBUTES*;

using PKSTART_ROUTINE = void (*)(PVOID startContext);
using POBJECT_TYPE = const void*;

extern const POBJECT_TYPE PsThreadType;
extern const POBJECT_TYPE IoFileObjectType;

inline constexpr ACCESS_MASK THREAD_ALL_ACCESS = 0x001F03FF;
inline constexpr ACCESS_MASK GENERIC_READ = 0x80000000;
inline constexpr ACCESS_MASK GENERIC_WRITE = 0x40000000;
inline constexpr ACCESS_MASK GENERIC_ALL = 0x10000000;
inline constexpr ACCESS_MASK SYNCHRONIZE_ACCESS = 0x00100000;

// Starts the thread; *threadHandle names its thread object. processHandle, clientId and objectAttributes may
// be null. STATUS_INSUFFICIENT_RESOURCES when the pool or the host refuses.
NTSTATUS PsCreateSystemThread(PHANDLE threadHandle, ACCESS_MASK desiredAccess,
                              POBJECT_ATTRIBUTES objectAttributes, HANDLE processHandle, PCLIENT_ID clientId,
                              PKSTART_ROUTINE startRoutine, PVOID startContext);
// Ends the calling system thread (its stack is unwound to the start); a bug check on any other thread.
[[noreturn]] NTSTATUS PsTerminateSystemThread(NTSTATUS exitStatus);
PKTHREAD KeGetCurrentThread();
PETHREAD PsGetCurrentThread();
// Returns the old priority.
KPRIORITY KeSetPriorityThread(PKTHREAD thread, KPRIORITY priority);
KPRIORITY KeQueryPriorityThread(PKTHREAD thread);

// A counted pointer to the object behind the handle: STATUS_INVALID_HANDLE, or STATUS_OBJECT_TYPE_MISMATCH
// when objectType is given and differs.
NTSTATUS ObReferenceObjectByHandle(HANDLE handle, ACCESS_MASK desiredAccess, POBJECT_TYPE objectType,
                                   KPROCESSOR_MODE accessMode, PVOID* object, PVOID handleInformation);
void ObReferenceObject(PVOID object);
void ObDereferenceObject(PVOID object);
#define ObfDereferenceObject ObDereferenceObject
// Closes any kernel handle (thread, file, registry key).
NTSTATUS ZwClose(HANDLE handle);

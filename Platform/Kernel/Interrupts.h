#pragma once
// Interrupt objects and deferred procedure calls.
//
// Each device's interrupt line has an interrupt thread. While the line is asserted, that thread raises itself
// to the line's DIRQL, takes the interrupt lock and calls the connected service routines in connection order
// until one claims the interrupt (returns TRUE); it keeps calling while the line stays asserted and a routine
// claims it (level-sensitive). A line that stays asserted with nobody claiming it is left alone until it
// changes. KeSynchronizeExecution runs a routine at DIRQL under the same interrupt lock, so it excludes the
// service routine.
//
// DPCs queued with KeInsertQueueDpc run in queue order at DISPATCH_LEVEL: those that a service routine queues
// on its interrupt thread once the routine has returned (as a processor runs the DPCs of its interrupt when
// it leaves DIRQL), the others one at a time on the kernel's DPC thread. A DPC that is already queued is not
// queued again; one that is running may be queued anew.

#include "Platform/Kernel/Irql.h"

namespace ztc::kernel {
// The names the interrupt threads and the DPC thread carry (for measures of their processor time).
inline constexpr char kInterruptThreadName[] = "ztc-interrupt";
inline constexpr char kDpcThreadName[] = "ztc-dpc";

// Processor time spent inside the service routines and the DPC routines since the process started
// (nanoseconds, on the threads that ran them), and how many calls of each: the drivers' own interrupt work,
// without the kernel's waking and sleeping of its interrupt and DPC threads. Counted only while switched on
// (benchmarks): it reads the thread's processor clock around every call.
void MeasureDispatchTimes(bool on);
struct tDispatchTimes {
  unsigned long long serviceNanoseconds = 0;
  unsigned long long serviceCalls = 0;
  unsigned long long dpcNanoseconds = 0;
  unsigned long long dpcCalls = 0;
};
tDispatchTimes DispatchTimes();
}  // namespace ztc::kernel

struct KINTERRUPT;
using PKINTERRUPT = KINTERRUPT*;
using PKSERVICE_ROUTINE = BOOLEAN (*)(PKINTERRUPT interrupt, PVOID serviceContext);
using PKSYNCHRONIZE_ROUTINE = BOOLEAN (*)(PVOID synchronizeContext);

enum KINTERRUPT_MODE { LevelSensitive = 0, Latched = 1 };

// Connects serviceRoutine to the line behind vector (the translated interrupt resource's vector). spinLock
// may name a lock to use in place of the object's own. STATUS_INVALID_PARAMETER for an unknown vector or a
// missing routine; STATUS_INSUFFICIENT_RESOURCES when the pool refuses; STATUS_INVALID_PARAMETER when a
// connected object on the vector is not shared or shareVector is FALSE while one is connected.
NTSTATUS IoConnectInterrupt(PKINTERRUPT* interruptObject, PKSERVICE_ROUTINE serviceRoutine,
                            PVOID serviceContext, PKSPIN_LOCK spinLock, ULONG vector, KIRQL irql,
                            KIRQL synchronizeIrql, KINTERRUPT_MODE interruptMode, BOOLEAN shareVector,
                            KAFFINITY processorEnableMask, BOOLEAN floatingSave);
// Waits for a running service routine to return, then removes the object; no routine of it runs afterwards.
void IoDisconnectInterrupt(PKINTERRUPT interruptObject);
// Runs routine at the interrupt's DIRQL under its lock and returns what it returns.
BOOLEAN KeSynchronizeExecution(PKINTERRUPT interrupt, PKSYNCHRONIZE_ROUTINE routine,
                               PVOID synchronizeContext);
KIRQL KeAcquireInterruptSpinLock(PKINTERRUPT interrupt);
void KeReleaseInterruptSpinLock(PKINTERRUPT interrupt, KIRQL oldIrql);

struct KDPC;
using PKDPC = KDPC*;
using PRKDPC = KDPC*;
using PKDEFERRED_ROUTINE = void (*)(PKDPC dpc, PVOID deferredContext, PVOID systemArgument1,
                                    PVOID systemArgument2);

struct KDPC {
  PKDEFERRED_ROUTINE DeferredRoutine;
  PVOID DeferredContext;
  PVOID SystemArgument1;  // as given to the last KeInsertQueueDpc
  PVOID SystemArgument2;
  BOOLEAN Inserted;  // guarded by the DPC queue's lock
  LIST_ENTRY DpcListEntry;
};

void KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE deferredRoutine, PVOID deferredContext);
// TRUE when queued; FALSE when it was already queued (the arguments then stay as they were). Any IRQL.
BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID systemArgument1, PVOID systemArgument2);
// TRUE when it was queued and is now taken out without running.
BOOLEAN KeRemoveQueueDpc(PRKDPC dpc);
// Returns when every DPC queued before the call has run. PASSIVE_LEVEL only.
void KeFlushQueuedDpcs();

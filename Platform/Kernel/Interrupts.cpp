#include "Platform/Kernel/Interrupts.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>

#include "Platform/Kernel/InterruptLine.h"
#include "Platform/Kernel/KernelInternal.h"
#include "Platform/Kernel/Pool.h"

struct KINTERRUPT {
  KSPIN_LOCK OwnLock;
  // Points at OwnLock or at the caller's lock, so the object must stay at its address while in
  // use.
  PKSPIN_LOCK Lock;
  KIRQL Irql;
  KIRQL SynchronizeIrql;
  PKSERVICE_ROUTINE ServiceRoutine;
  PVOID ServiceContext;
  KINTERRUPT_MODE Mode;
  BOOLEAN Shared;
  ULONG Vector;
};

namespace ztc::kernel {

namespace {

constexpr ULONG kInterruptTag = PoolTag("Intr");
constexpr ULONG kIrqlNotGreaterOrEqual = 0x09;

struct LineTable {
  std::mutex mutex;  // guards lines
  std::map<ULONG, std::shared_ptr<InterruptLine>> lines;
};

// The table is never freed, so lookups stay valid even while other statics are destroyed at
// process exit.
LineTable& Lines() {
  static LineTable* table = new LineTable;
  return *table;
}

// The DPC queue's part for interrupt threads (defined with the queue below).
void SetDpcRunner(const void* runner);
void RunDpcsOf(const void* runner);

std::atomic<unsigned long long> serviceNanoseconds{0};
std::atomic<unsigned long long> serviceCalls{0};
std::atomic<unsigned long long> dpcNanoseconds{0};
std::atomic<unsigned long long> dpcCalls{0};
std::atomic<bool> measuringDispatch{false};

// Processor time of the calling thread only: time spent blocked or asleep does not count, and two
// readings can be subtracted only when both come from the same thread.
unsigned long long ThreadCpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<unsigned long long>(now.tv_sec) * 1000000000ull +
         static_cast<unsigned long long>(now.tv_nsec);
}

// Adds the scope's processor time and one call to a pair of counters, while a benchmark measures.
class DispatchCharge {
 public:
  DispatchCharge(std::atomic<unsigned long long>& nanoseconds, std::atomic<unsigned long long>& calls)
      : nanoseconds_(nanoseconds),
        calls_(calls),
        on_(measuringDispatch),
        start_(on_ ? ThreadCpuNanoseconds() : 0) {}
  ~DispatchCharge() {
    if (!on_) return;
    nanoseconds_ += ThreadCpuNanoseconds() - start_;
    ++calls_;
  }
  DispatchCharge(const DispatchCharge&) = delete;
  DispatchCharge& operator=(const DispatchCharge&) = delete;

 private:
  std::atomic<unsigned long long>& nanoseconds_;
  std::atomic<unsigned long long>& calls_;
  const bool on_;
  const unsigned long long start_;
};

}  // namespace

InterruptLine::InterruptLine(ULONG vector, KIRQL irql)
    : vector_(vector), irql_(irql), thread_([this] { Run(); }) {}

// The join waits for a service round in progress and the DPCs it queued, so it must not happen on
// the line's own thread.
InterruptLine::~InterruptLine() {
  {
    std::lock_guard lock(levelMutex_);
    stop_ = true;
  }
  levelChanged_.notify_all();
  thread_.join();
}

void InterruptLine::SetAsserted(bool asserted) {
  {
    std::lock_guard lock(levelMutex_);
    // A repeated level does not count as a change, so asserting an already asserted line does not
    // revive one that nobody claimed.
    if (asserted_ == asserted) return;
    asserted_ = asserted;
    ++generation_;
  }
  levelChanged_.notify_all();
}

// An exclusive object is accepted only on an empty list, and once connected it blocks later ones.
// Two objects can therefore share the line only when both asked for sharing.
NTSTATUS InterruptLine::Connect(PKINTERRUPT interrupt, bool share) {
  std::lock_guard lock(serviceMutex_);
  for (PKINTERRUPT other : connected_) {
    if (!other->Shared || !share) return STATUS_INVALID_PARAMETER;
  }
  connected_.push_back(interrupt);
  return STATUS_SUCCESS;
}

// Takes the mutex that Service holds during its calls, so it returns only after a running routine
// has finished. A service routine must not call it for its own line, because its thread already
// holds that mutex.
void InterruptLine::Disconnect(PKINTERRUPT interrupt) {
  std::lock_guard lock(serviceMutex_);
  connected_.erase(std::remove(connected_.begin(), connected_.end(), interrupt), connected_.end());
}

void InterruptLine::Run() {
  pthread_setname_np(pthread_self(), kInterruptThreadName);
  SetDpcRunner(this);
  // The first assertion makes the generation 1, so this start value does not suppress it.
  unsigned long unclaimedGeneration = ~0ul;  // a level left alone until it changes
  std::unique_lock lock(levelMutex_);
  for (;;) {
    levelChanged_.wait(lock, [&] { return stop_ || (asserted_ && generation_ != unclaimedGeneration); });
    if (stop_) return;
    const unsigned long generation = generation_;
    // Released because a service routine may make its device change the line, and SetAsserted
    // needs this mutex.
    lock.unlock();
    const bool claimed = Service();
    RunDpcsOf(this);
    lock.lock();
    // Stores the generation read before the call, not the current one. If generation 1 goes
    // unclaimed, the thread sleeps until the line drops (2) and rises again (3). If both changes
    // happened during the call, 3 already differs from 1 and the routines run again at once. A
    // claimed round stores nothing, so a line still asserted is serviced again straight away.
    if (!claimed) unclaimedGeneration = generation;
  }
}

// Each round starts at the front of the list and ends at the first claim. With A and B connected
// and B's device asserting, A returns FALSE and B is then called; if A claims, B has to wait for a
// later round.
bool InterruptLine::Service() {
  std::lock_guard lock(serviceMutex_);
  for (PKINTERRUPT interrupt : connected_) {
    SetCurrentIrql(interrupt->Irql);
    AcquireSpinLockRaw(interrupt->Lock);
    BOOLEAN claimed;
    {
      // Starts after the lock is taken, so spinning for the lock is not charged to the driver.
      DispatchCharge charge(serviceNanoseconds, serviceCalls);
      claimed = interrupt->ServiceRoutine(interrupt, interrupt->ServiceContext);
    }
    ReleaseSpinLockRaw(interrupt->Lock);
    SetCurrentIrql(PASSIVE_LEVEL);
    if (claimed) return true;
  }
  return false;
}

void MeasureDispatchTimes(bool on) {
  measuringDispatch = on;
}

// The counters are read one after another while other threads may add to them, so the four values
// are not one consistent snapshot.
tDispatchTimes DispatchTimes() {
  tDispatchTimes times;
  times.serviceNanoseconds = serviceNanoseconds;
  times.serviceCalls = serviceCalls;
  times.dpcNanoseconds = dpcNanoseconds;
  times.dpcCalls = dpcCalls;
  return times;
}

std::shared_ptr<InterruptLine> InterruptLine::Find(ULONG vector) {
  auto& table = Lines();
  std::lock_guard lock(table.mutex);
  auto found = table.lines.find(vector);
  return found == table.lines.end() ? nullptr : found->second;
}

std::shared_ptr<InterruptLine> InterruptLine::Create(ULONG vector, KIRQL irql) {
  auto line = std::make_shared<InterruptLine>(vector, irql);
  auto& table = Lines();
  std::lock_guard lock(table.mutex);
  table.lines[vector] = line;
  return line;
}

void InterruptLine::Destroy(ULONG vector) {
  // Declared before the lock guard and so destroyed after it. If this is the last reference, the
  // join happens without blocking other users of the table.
  std::shared_ptr<InterruptLine> line;  // its thread stops after the table lock is dropped
  auto& table = Lines();
  std::lock_guard lock(table.mutex);
  auto found = table.lines.find(vector);
  if (found == table.lines.end()) return;
  line = std::move(found->second);
  table.lines.erase(found);
}

}  // namespace ztc::kernel

using ztc::kernel::InterruptLine;

NTSTATUS IoConnectInterrupt(PKINTERRUPT* interruptObject, PKSERVICE_ROUTINE serviceRoutine,
                            PVOID serviceContext, PKSPIN_LOCK spinLock, ULONG vector, KIRQL irql,
                            KIRQL synchronizeIrql, KINTERRUPT_MODE interruptMode, BOOLEAN shareVector,
                            KAFFINITY, BOOLEAN) {
  if (interruptObject == nullptr || serviceRoutine == nullptr) return STATUS_INVALID_PARAMETER;
  auto line = InterruptLine::Find(vector);
  if (!line) return STATUS_INVALID_PARAMETER;
  auto* interrupt = static_cast<PKINTERRUPT>(
      ExAllocatePoolWithTag(NonPagedPool, sizeof(KINTERRUPT), ztc::kernel::kInterruptTag));
  if (interrupt == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  new (interrupt) KINTERRUPT{};
  KeInitializeSpinLock(&interrupt->OwnLock);
  interrupt->Lock = spinLock != nullptr ? spinLock : &interrupt->OwnLock;
  interrupt->Irql = irql;
  // Never below the interrupt's own level: irql 5 with synchronizeIrql 3 gives 5, and with 7 gives
  // 7.
  interrupt->SynchronizeIrql = std::max(irql, synchronizeIrql);
  interrupt->ServiceRoutine = serviceRoutine;
  interrupt->ServiceContext = serviceContext;
  interrupt->Mode = interruptMode;
  interrupt->Shared = shareVector;
  interrupt->Vector = vector;
  // The line's thread may call the routine before this function returns, so every field is filled
  // in beforehand and the caller's context must already be usable.
  const NTSTATUS status = line->Connect(interrupt, shareVector != FALSE);
  if (!NT_SUCCESS(status)) {
    interrupt->~KINTERRUPT();
    ExFreePoolWithTag(interrupt, ztc::kernel::kInterruptTag);
    return status;
  }
  *interruptObject = interrupt;
  return STATUS_SUCCESS;
}

void IoDisconnectInterrupt(PKINTERRUPT interruptObject) {
  if (interruptObject == nullptr) return;
  // When the line has already been destroyed there is no list to leave, and the object is just
  // freed.
  if (auto line = InterruptLine::Find(interruptObject->Vector)) line->Disconnect(interruptObject);
  interruptObject->~KINTERRUPT();
  ExFreePoolWithTag(interruptObject, ztc::kernel::kInterruptTag);
}

// Returns the previous IRQL, which the caller must hand to KeReleaseInterruptSpinLock. A caller
// already above SynchronizeIrql gets a bug check, since taking the lock would lower its level.
KIRQL KeAcquireInterruptSpinLock(PKINTERRUPT interrupt) {
  const KIRQL old = KeGetCurrentIrql();
  if (old > interrupt->SynchronizeIrql) {
    KeBugCheckEx(ztc::kernel::kIrqlNotGreaterOrEqual, old, interrupt->SynchronizeIrql, 0, 0);
  }
  ztc::kernel::SetCurrentIrql(interrupt->SynchronizeIrql);
  ztc::kernel::AcquireSpinLockRaw(interrupt->Lock);
  return old;
}

void KeReleaseInterruptSpinLock(PKINTERRUPT interrupt, KIRQL oldIrql) {
  ztc::kernel::ReleaseSpinLockRaw(interrupt->Lock);
  ztc::kernel::SetCurrentIrql(oldIrql);
}

BOOLEAN KeSynchronizeExecution(PKINTERRUPT interrupt, PKSYNCHRONIZE_ROUTINE routine,
                               PVOID synchronizeContext) {
  const KIRQL old = KeAcquireInterruptSpinLock(interrupt);
  const BOOLEAN result = routine(synchronizeContext);
  KeReleaseInterruptSpinLock(interrupt, old);
  return result;
}

// DPCs
// -------------------------------------------------------------------------------------------------------

namespace {

class DpcQueue {
 public:
  static DpcQueue& Instance() {
    static DpcQueue queue;
    return queue;
  }

  // Stops the DPC thread after the routine it is running; entries still queued for it are not run.
  ~DpcQueue() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // A DPC queued by a service routine runs on its interrupt thread once the routine has returned, as a
  // processor runs the DPCs its interrupt queued when it leaves DIRQL; any other on the DPC thread.
  BOOLEAN Insert(PRKDPC dpc, PVOID argument1, PVOID argument2) {
    const void* runner = currentRunner;
    {
      std::lock_guard lock(mutex_);
      if (dpc->Inserted) return FALSE;
      dpc->Inserted = TRUE;
      dpc->SystemArgument1 = argument1;
      dpc->SystemArgument2 = argument2;
      queue_.push_back(Entry{dpc, runner});
      ++inserted_;
      // No wake-up is needed: the caller is the interrupt thread itself, which drains its entries
      // after the service round.
      if (runner != nullptr) return TRUE;
      // The DPC thread is created on first need, under the mutex so that only one is started.
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
    return TRUE;
  }

  // Takes out entries of either kind of thread. A DPC whose routine is already running has
  // Inserted cleared, so it gives FALSE and is not waited for.
  BOOLEAN Remove(PRKDPC dpc) {
    {
      std::lock_guard lock(mutex_);
      if (!dpc->Inserted) return FALSE;
      std::erase_if(queue_, [dpc](const Entry& entry) { return entry.dpc == dpc; });
      dpc->Inserted = FALSE;
      // Counts as finished, or Flush would wait for a DPC that will not run.
      ++finished_;
    }
    finishedChanged_.notify_all();
    return TRUE;
  }

  void Flush() {
    std::unique_lock lock(mutex_);
    // Fixed at entry, so a DPC that keeps queueing itself cannot hold the caller forever.
    const unsigned long long target = inserted_;
    finishedChanged_.wait(lock, [&] { return finished_ >= target; });
  }

  // Runs the DPCs queued for runner (an interrupt thread), in queue order, until there are none.
  void RunQueuedFor(const void* runner) {
    std::unique_lock lock(mutex_);
    while (RunNext(lock, runner)) {
    }
  }

  // The thread's service routines queue their DPCs for runner (null: for the DPC thread).
  static void SetRunner(const void* runner) { currentRunner = runner; }

 private:
  struct Entry {
    PRKDPC dpc;
    const void* runner;  // the interrupt thread that runs it, or null for the DPC thread
  };

  DpcQueue() = default;

  // The DPC thread must ignore entries meant for interrupt threads; waking for those would make it
  // spin without finding work.
  bool HasWork(const void* runner) const {
    return std::any_of(queue_.begin(), queue_.end(), [runner](const Entry& e) { return e.runner == runner; });
  }

  // Takes the first DPC queued for runner and runs it at DISPATCH_LEVEL without the lock; false when none.
  bool RunNext(std::unique_lock<std::mutex>& lock, const void* runner) {
    const auto found =
        std::find_if(queue_.begin(), queue_.end(), [runner](const Entry& e) { return e.runner == runner; });
    if (found == queue_.end()) return false;
    PRKDPC dpc = found->dpc;
    queue_.erase(found);
    // Cleared before the call so that the routine or another thread can queue the DPC anew. The
    // fields are copied under the lock because such an insert overwrites the arguments, and dpc is
    // not read after the routine returns.
    dpc->Inserted = FALSE;
    const PKDEFERRED_ROUTINE routine = dpc->DeferredRoutine;
    PVOID context = dpc->DeferredContext;
    PVOID argument1 = dpc->SystemArgument1;
    PVOID argument2 = dpc->SystemArgument2;
    lock.unlock();
    const KIRQL before = KeGetCurrentIrql();
    ztc::kernel::SetCurrentIrql(DISPATCH_LEVEL);
    {
      ztc::kernel::DispatchCharge charge(ztc::kernel::dpcNanoseconds, ztc::kernel::dpcCalls);
      routine(dpc, context, argument1, argument2);
    }
    if (KeGetCurrentIrql() != DISPATCH_LEVEL) {
      KeBugCheckEx(0xC7 /* a DPC returned at another IRQL */, KeGetCurrentIrql(), 0, 0, 0);
    }
    ztc::kernel::SetCurrentIrql(before);
    lock.lock();
    // Counted only after the routine has returned, so Flush also waits for a running DPC.
    ++finished_;
    finishedChanged_.notify_all();
    return true;
  }

  void Run() {
    pthread_setname_np(pthread_self(), ztc::kernel::kDpcThreadName);
    ztc::kernel::SetCurrentIrql(DISPATCH_LEVEL);
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || HasWork(nullptr); });
      if (stop_) return;
      RunNext(lock, nullptr);
    }
  }

  // Null except on interrupt threads, which set it once at their start. A routine run through
  // KeSynchronizeExecution on a driver's thread therefore queues to the DPC thread.
  static thread_local const void* currentRunner;

  std::mutex mutex_;  // guards queue_, the Inserted and argument fields of queued DPCs, the counters, stop_
  std::condition_variable changed_;          // work for the DPC thread, or stop
  std::condition_variable finishedChanged_;  // finished_ grew
  std::deque<Entry> queue_;
  unsigned long long inserted_ = 0;
  unsigned long long finished_ = 0;  // run or removed
  bool stop_ = false;
  std::thread thread_;
};

thread_local const void* DpcQueue::currentRunner = nullptr;

}  // namespace

namespace ztc::kernel {
namespace {

void SetDpcRunner(const void* runner) {
  DpcQueue::SetRunner(runner);
}

void RunDpcsOf(const void* runner) {
  DpcQueue::Instance().RunQueuedFor(runner);
}

}  // namespace
}  // namespace ztc::kernel

// Clears Inserted without the queue's lock, so it must not be used on a DPC that is still queued:
// the old entry would stay and the DPC could be queued twice.
void KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE deferredRoutine, PVOID deferredContext) {
  dpc->DeferredRoutine = deferredRoutine;
  dpc->DeferredContext = deferredContext;
  dpc->SystemArgument1 = nullptr;
  dpc->SystemArgument2 = nullptr;
  dpc->Inserted = FALSE;
  dpc->DpcListEntry.Flink = dpc->DpcListEntry.Blink = nullptr;
}

BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID systemArgument1, PVOID systemArgument2) {
  return DpcQueue::Instance().Insert(dpc, systemArgument1, systemArgument2);
}

BOOLEAN KeRemoveQueueDpc(PRKDPC dpc) {
  return DpcQueue::Instance().Remove(dpc);
}

void KeFlushQueuedDpcs() {
  // A DPC routine waiting here would be waiting for its own end.
  if (KeGetCurrentIrql() != PASSIVE_LEVEL) KeBugCheckEx(0x0A, KeGetCurrentIrql(), 0, 0, 2);
  DpcQueue::Instance().Flush();
}

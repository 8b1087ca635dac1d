/*
 * Follows interrupts from a simulated device through the service routine and its DPC, and checks
 * DPC queueing by itself. The routine acknowledges one request, counts it and queues the DPC,
 * which takes the count over under the interrupt lock. Requests are conserved: what the DPC took,
 * what the test took and what is left must add up to what was raised. The tests wait for the
 * device's pending count to reach 0, flush the DPCs and then read the counters under the same
 * lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Platform/Kernel/BusAddressMap.h"
#include "Platform/Kernel/DriverHost.h"
#include "Platform/Kernel/InterruptLine.h"
#include "Platform/Kernel/Kernel.h"
#include "Platform/Kernel/tests/FakePciDevice.h"

namespace {

using ztc::testing::FakePciDevice;

// Shared between the service routine, the DPC and synchronized code. The plain fields are guarded only by
// the interrupt lock (service routine and KeSynchronizeExecution), so ThreadSanitizer sees any gap.
struct Context {
  PKINTERRUPT interrupt = nullptr;
  volatile ULONG* window0 = nullptr;
  KDPC dpc;
  KEVENT dpcDone;
  // When false, the service routine declines before it touches the device, so the line stays
  // asserted.
  bool claim = true;
  ULONG serviced = 0;     // interrupt lock
  ULONG handedToDpc = 0;  // interrupt lock
  ULONG takenByDpc = 0;   // DPC only
  // The test thread reads these without the interrupt lock, so they are atomic.
  std::atomic<int> isrCalls{0};
  std::atomic<KIRQL> isrIrql{0};
  std::atomic<KIRQL> dpcIrql{0};
  std::atomic<std::thread::id> isrThread{};
  std::atomic<std::thread::id> dpcThread{};
};

BOOLEAN Isr(PKINTERRUPT, PVOID serviceContext) {
  auto* context = static_cast<Context*>(serviceContext);
  ++context->isrCalls;
  context->isrIrql = KeGetCurrentIrql();
  context->isrThread = std::this_thread::get_id();
  if (!context->claim) return FALSE;
  if (READ_REGISTER_ULONG(context->window0) == 0) return FALSE;
  // The pointer counts 4-byte registers, so + 2 is byte offset 0x08.
  WRITE_REGISTER_ULONG(context->window0 + 2, 1);  // acknowledge one request
  ++context->serviced;
  ++context->handedToDpc;
  // A DPC still in the queue is not queued again, so one run may stand for several interrupts.
  // That is why handedToDpc is a count and not a flag.
  KeInsertQueueDpc(&context->dpc, nullptr, nullptr);
  return TRUE;
}

BOOLEAN TakeFromIsr(PVOID synchronizeContext) {
  auto* context = static_cast<Context*>(synchronizeContext);
  // Reading and clearing happen in one hold of the interrupt lock; an interrupt between them would
  // otherwise lose its count.
  const ULONG count = context->handedToDpc;
  context->handedToDpc = 0;
  context->takenByDpc += count;
  return count != 0;
}

void Dpc(PKDPC, PVOID deferredContext, PVOID, PVOID) {
  auto* context = static_cast<Context*>(deferredContext);
  context->dpcIrql = KeGetCurrentIrql();
  context->dpcThread = std::this_thread::get_id();
  // The DPC runs below the device's IRQL and the routine may interrupt its work, so it must reach
  // the shared count through this call.
  KeSynchronizeExecution(context->interrupt, TakeFromIsr, context);
  KeSetEvent(&context->dpcDone, 0, FALSE);
}

// Connects the routine to the node's interrupt without loading a driver. The device is not
// attached to the line yet, so each test decides when interrupts can begin.
class InterruptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_shared<FakePciDevice>();
    node_ = std::make_unique<ztc::kernel::DeviceNode>(device_);
    const auto& list = node_->TranslatedResources()->List[0].PartialResourceList;
    ASSERT_EQ(list.Count, 3u);
    window0_ = static_cast<volatile ULONG*>(
        MmMapIoSpace(list.PartialDescriptors[0].u.Memory.Start, 0x100, MmNonCached));
    ASSERT_NE(window0_, nullptr);
    // The first two of the three descriptors are memory windows and the last is the interrupt.
    interruptResource_ = list.PartialDescriptors[2];
    context_.window0 = window0_;
    // The DPC and the event must be ready before the connect, since the routine may run from then
    // on.
    KeInitializeDpc(&context_.dpc, Dpc, &context_);
    KeInitializeEvent(&context_.dpcDone, NotificationEvent, FALSE);
    ASSERT_EQ(IoConnectInterrupt(&context_.interrupt, Isr, &context_, nullptr,
                                 interruptResource_.u.Interrupt.Vector,
                                 static_cast<KIRQL>(interruptResource_.u.Interrupt.Level),
                                 static_cast<KIRQL>(interruptResource_.u.Interrupt.Level), LevelSensitive,
                                 TRUE, interruptResource_.u.Interrupt.Affinity, FALSE),
              STATUS_SUCCESS);
  }
  void TearDown() override {
    // The order matters: first no new service calls, then no queued DPC that still uses context_,
    // and only then are the registers unmapped and the node destroyed.
    if (context_.interrupt != nullptr) IoDisconnectInterrupt(context_.interrupt);
    KeFlushQueuedDpcs();
    MmUnmapIoSpace(const_cast<ULONG*>(window0_), 0x100);
    node_.reset();
  }
  std::shared_ptr<FakePciDevice> device_;
  std::unique_ptr<ztc::kernel::DeviceNode> node_;
  volatile ULONG* window0_ = nullptr;
  CM_PARTIAL_RESOURCE_DESCRIPTOR interruptResource_{};
  Context context_;
};

TEST_F(InterruptTest, LevelSensitiveLineIsServicedUntilItDropsAndDpcRunsAtDispatchLevel) {
  // The vector finds the line that IoConnectInterrupt used in SetUp.
  auto line = ztc::kernel::InterruptLine::Find(interruptResource_.u.Interrupt.Vector);
  ASSERT_TRUE(line);
  device_->Attach(&ztc::kernel::BusAddressMap::Instance(), line.get());
  device_->Raise(5);  // one assertion, five requests: the routine is called until the line drops
  while (device_->Pending() != 0) KeStallExecutionProcessor(10);
  KeFlushQueuedDpcs();
  // The pending count reaches 0 at the acknowledge, before the routine has counted the last
  // request. Taking the interrupt lock waits for the routine to finish.
  KeSynchronizeExecution(
      context_.interrupt,
      [](PVOID c) -> BOOLEAN {
        auto* context = static_cast<Context*>(c);
        EXPECT_EQ(context->serviced, 5u);
        // The last DPC may be queued after the flush, so a request may still be waiting in
        // handedToDpc. For example, 4 taken and 1 waiting is a correct result.
        EXPECT_EQ(context->takenByDpc + context->handedToDpc, 5u);
        EXPECT_EQ(KeGetCurrentIrql(), DEVICE_LEVEL);
        return TRUE;
      },
      &context_);
  EXPECT_EQ(context_.isrIrql.load(), DEVICE_LEVEL);
  EXPECT_EQ(context_.dpcIrql.load(), DISPATCH_LEVEL);
  // The routine's DPC ran on the interrupt thread, after the routine (below DIRQL).
  EXPECT_EQ(context_.dpcThread.load(), context_.isrThread.load());
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
  // The device holds a plain pointer to the line, so it must let go before the line can be
  // destroyed.
  device_->Detach();
}

TEST_F(InterruptTest, ServiceRoutineDpcAndSynchronizedCodeExcludeEachOther) {
  auto line = ztc::kernel::InterruptLine::Find(interruptResource_.u.Interrupt.Vector);
  device_->Attach(&ztc::kernel::BusAddressMap::Instance(), line.get());
  ULONG synchronizedTakes = 0;
  for (int round = 0; round < 200; ++round) {
    device_->Raise(1);
    // Races the service routine and the DPC for the handed-over count; the interrupt lock orders them.
    struct Take {
      Context* context;
      ULONG* total;
    } take{&context_, &synchronizedTakes};
    // Takes the count just as the DPC does, so each serviced request ends up with one of the two.
    // The round does not wait for its interrupt, which may come during a later one.
    KeSynchronizeExecution(
        context_.interrupt,
        [](PVOID c) -> BOOLEAN {
          auto* t = static_cast<Take*>(c);
          *t->total += t->context->handedToDpc;
          // Cleared in the same hold of the lock, or the DPC would count these requests again.
          t->context->handedToDpc = 0;
          return TRUE;
        },
        &take);
  }
  while (device_->Pending() != 0) KeStallExecutionProcessor(10);
  KeFlushQueuedDpcs();
  ULONG remaining = 0;
  struct Rest {
    Context* context;
    ULONG* remaining;
  } rest{&context_, &remaining};
  KeSynchronizeExecution(
      context_.interrupt,
      [](PVOID c) -> BOOLEAN {
        auto* r = static_cast<Rest*>(c);
        *r->remaining = r->context->handedToDpc + r->context->takenByDpc;
        // Raises that overlap add to the device's count, so none of the 200 may be merged.
        EXPECT_EQ(r->context->serviced, 200u);
        return TRUE;
      },
      &rest);
  // If the test took 120 and the DPC 78, then 2 must still be waiting: 120 + 78 + 2 = 200.
  EXPECT_EQ(synchronizedTakes + remaining, 200u);
  device_->Detach();
}

TEST_F(InterruptTest, UnclaimedInterruptIsNotRepeatedWhileTheLevelStays) {
  auto line = ztc::kernel::InterruptLine::Find(interruptResource_.u.Interrupt.Vector);
  // Set before the device is attached, so the first interrupt is already declined.
  context_.claim = false;
  device_->Attach(&ztc::kernel::BusAddressMap::Instance(), line.get());
  device_->Raise(1);
  while (context_.isrCalls == 0) KeStallExecutionProcessor(10);
  LARGE_INTEGER interval;
  interval.QuadPart = -100000;
  // The 10 ms pause gives a repeated call time to happen. The request was not acknowledged, so the
  // line is asserted all the while.
  KeDelayExecutionThread(KernelMode, FALSE, &interval);
  EXPECT_EQ(context_.isrCalls, 1);
  // After a disconnect nothing is called, whatever the line does.
  IoDisconnectInterrupt(context_.interrupt);
  // Keeps TearDown from disconnecting a second time.
  context_.interrupt = nullptr;
  device_->Raise(1);
  KeDelayExecutionThread(KernelMode, FALSE, &interval);
  EXPECT_EQ(context_.isrCalls, 1);
  device_->Detach();
}

void CountingDpc(PKDPC, PVOID context, PVOID argument1, PVOID) {
  // Adding the argument shows which queue calls took effect: 1 and 10 can be told from the refused
  // 100.
  static_cast<std::atomic<ULONG_PTR>*>(context)->fetch_add(reinterpret_cast<ULONG_PTR>(argument1));
}

TEST(Dpc, QueuedOnceUntilItRunsAndFlushWaitsForIt) {
  std::atomic<ULONG_PTR> sum{0};
  KDPC dpc;
  KeInitializeDpc(&dpc, CountingDpc, &sum);
  KEVENT gate;
  KeInitializeEvent(&gate, NotificationEvent, FALSE);
  KDPC blocker;
  // Occupies the DPC queue until the gate opens, so that the second DPC is still queued when the
  // test inserts it again. The lambda captures nothing, as it must convert to a plain function
  // pointer, and gets the gate as its context.
  KeInitializeDpc(
      &blocker,
      [](PKDPC, PVOID g, PVOID, PVOID) {
        // The zero timeout makes each wait a poll, because a DPC runs at DISPATCH_LEVEL and may
        // not block.
        LARGE_INTEGER poll{};
        while (KeWaitForSingleObject(g, Executive, KernelMode, FALSE, &poll) == STATUS_TIMEOUT) {
          KeStallExecutionProcessor(10);
        }
      },
      &gate);
  ASSERT_TRUE(KeInsertQueueDpc(&blocker, nullptr, nullptr));
  EXPECT_TRUE(KeInsertQueueDpc(&dpc, reinterpret_cast<PVOID>(1), nullptr));
  EXPECT_FALSE(KeInsertQueueDpc(&dpc, reinterpret_cast<PVOID>(100), nullptr));  // already queued
  // The gate must open before the flush, which would otherwise wait for the blocker without end.
  KeSetEvent(&gate, 0, FALSE);
  KeFlushQueuedDpcs();
  EXPECT_EQ(sum, 1u);
  // Once the DPC has run it can be queued again, and 1 + 10 gives 11.
  EXPECT_TRUE(KeInsertQueueDpc(&dpc, reinterpret_cast<PVOID>(10), nullptr));
  KeFlushQueuedDpcs();
  EXPECT_EQ(sum, 11u);
}

}  // namespace

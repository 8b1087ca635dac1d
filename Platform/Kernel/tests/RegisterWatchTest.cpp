// Alertable delays of threads that poll a device: a change the device tells of ends the delay of the
// threads whose last register read went to it, and only theirs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Platform/Kernel/DriverHost.h"
#include "Platform/Kernel/Kernel.h"
#include "Platform/Kernel/tests/FakePciDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

// A fake device entered by the kernel with its second window mapped.
struct tWatchedDevice {
  std::shared_ptr<ztc::testing::FakePciDevice> device = std::make_shared<ztc::testing::FakePciDevice>();
  ztc::kernel::DeviceNode node{device};
  PULONG window = nullptr;

  tWatchedDevice() {
    const auto& list = node.RawResources()->List[0].PartialResourceList;
    window = static_cast<PULONG>(MmMapIoSpace(list.PartialDescriptors[1].u.Memory.Start, 0x800, MmNonCached));
  }
  ~tWatchedDevice() { MmUnmapIoSpace(window, 0x800); }
  void Poll() const { READ_REGISTER_ULONG(window); }
};

NTSTATUS DelayMilliseconds(LONGLONG ms, bool alertable) {
  LARGE_INTEGER interval;
  interval.QuadPart = -ms * 10000;
  return KeDelayExecutionThread(KernelMode, alertable ? TRUE : FALSE, &interval);
}

TEST(RegisterWatch, AChangeEndsTheAlertableDelayOfTheThreadThatPollsTheDevice) {
  tWatchedDevice polled;
  std::atomic<bool> polling{false};
  NTSTATUS status = STATUS_SUCCESS;
  Clock::duration slept{};
  std::thread poller([&] {
    polled.Poll();
    polling = true;
    const auto start = Clock::now();
    status = DelayMilliseconds(10000, true);
    slept = Clock::now() - start;
  });
  while (!polling) std::this_thread::yield();
  polled.device->TellChange();
  poller.join();
  EXPECT_EQ(status, STATUS_ALERTED);
  EXPECT_LT(slept, std::chrono::seconds(5));
}

TEST(RegisterWatch, OnlyAnUnseenChangeOfThePolledDeviceEndsAnAlertableDelay) {
  tWatchedDevice polled, other;
  // Told before the delay begins: the delay ends at once, the change is not lost.
  polled.Poll();
  polled.device->TellChange();
  EXPECT_EQ(DelayMilliseconds(10000, true), STATUS_ALERTED);
  // A read after the change has seen it.
  polled.device->TellChange();
  polled.Poll();
  EXPECT_EQ(DelayMilliseconds(20, true), STATUS_SUCCESS);
  // Another device's change, and a delay that is not alertable, run their time.
  other.device->TellChange();
  EXPECT_EQ(DelayMilliseconds(20, true), STATUS_SUCCESS);
  polled.device->TellChange();
  const auto start = Clock::now();
  EXPECT_EQ(DelayMilliseconds(20, false), STATUS_SUCCESS);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
  // The thread now watches the device it read last.
  other.Poll();
  polled.device->TellChange();
  EXPECT_EQ(DelayMilliseconds(20, true), STATUS_SUCCESS);
}

TEST(RegisterWatch, AStallLastsItsTime) {
  const auto start = Clock::now();
  KeStallExecutionProcessor(2000);
  EXPECT_GE(Clock::now() - start, std::chrono::microseconds(2000));
}

}  // namespace

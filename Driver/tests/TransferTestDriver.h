#pragma once
// What the transfer test plug-in reports to the tests (found with dlsym in the loaded plug-in).

#include <atomic>

#include "Driver/KernelApi.h"

namespace tressil {
class BoardDevice;
}

namespace tressil::testing {

// NTSC field time in 100 ns units.
inline constexpr LONGLONG kTestFrameTime = 166833;

struct tTransferTestReport {
  BoardDevice* device = nullptr;  // the last started board device
  NTSTATUS lastStateStatus = 0;
  NTSTATUS drainStatus = 0;
  ULONG refused = 0;
  // Processor time of the pins' Process routine (nanoseconds): the requests' queueing.
  std::atomic<ULONGLONG> processNanoseconds{0};
};

}  // namespace tressil::testing

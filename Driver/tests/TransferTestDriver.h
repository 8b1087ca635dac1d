#pragma once
// What the transfer test plug-in reports to the tests (found with dlsym in the loaded plug-in).

#include <atomic>

#include "Driver/Base/KernelApi.h"

namespace tressil {
class BoardDevice;
}

namespace tressil::testing {

// NTSC field time in 100 ns units.
inline constexpr LONGLONG kTestFrameTime = 166833;

struct tTransferTestReport {
  BoardDevice* device = nullptr;  // the last started board device
  ULONG modeWord = 0;             // of the last function a pin claimed
  NTSTATUS lastStateStatus = 0;
  NTSTATUS drainStatus = 0;
  std::atomic<ULONG> refused{0};
  // The stream headers of the render pin's queued requests, in order (the last eight): the frames keep them
  // until the pin closes, so a test reads the flags the engine left on a sample it has served.
  static constexpr ULONG kRenderHeaders = 8;
  PKSSTREAM_HEADER renderHeaders[kRenderHeaders] = {};
  std::atomic<ULONG> renderRequests{0};
  // Processor time of the pins' Process routine (nanoseconds): the requests' queueing.
  std::atomic<ULONGLONG> processNanoseconds{0};
};

}  // namespace tressil::testing

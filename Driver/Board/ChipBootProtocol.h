#pragma once
// How one codec chip is booted for its function: in the configuration form (video path, halt, firmware choice
// and load, clear the ready event, start with the mode word and the owning filter, enable its interrupts,
// wait for the boot code) and in the restart form (halt keeping the owner, reload, start, wait).
//
// The ready event is set by the device's deferred procedure call when the chip reports its boot code; the
// interrupt enables are changed through the caller's synchronized-execution routine. A configuration whose
// firmware does not load or does not start the chip writes an event log entry that names the file, so that
// the failed state change can be told from its status alone.

#include <functional>
#include <string>

#include "Driver/Base/KernelApi.h"
#include "Driver/Board/CodecChip.h"
#include "Driver/Board/FirmwareSelector.h"
#include "Driver/Board/VideoPath.h"

namespace tressil {

class ChipBootProtocol {
 public:
  // Longest wait for the boot code: 150 ms.
  static constexpr LONGLONG kBootWait = -1500000;
  static constexpr NTSTATUS kStatusVideoPath = static_cast<NTSTATUS>(0xC00000C2);

  // Runs change(chip) synchronized with the device's interrupt.
  using Synchronized = std::function<void(const std::function<void()>& change)>;

  // 0; 0xC00000C2 when the video path cannot be set for the chip's function; 0xC0000001 when the function has
  // no firmware, the load fails or the chip does not report its boot code in time.
  static NTSTATUS Configure(CodecChip& chip, VideoPath& videoPath, FirmwareSelector& firmware, ULONG modeWord,
                            PVOID owner, PKEVENT ready, const Synchronized& synchronized);
  // 0; 0xC0000001 when the chip's function has no restart firmware, the load fails or the boot times out.
  static NTSTATUS Restart(CodecChip& chip, const FirmwareSelector& firmware, PKEVENT ready,
                          const Synchronized& synchronized);

 private:
  static NTSTATUS WaitForBoot(PKEVENT ready);
  // loaded: the image went in and the chip did not report its boot code; else the load failed.
  static void ReportFirmwareFailure(LONG chip, const std::u16string& path, bool loaded, NTSTATUS status);
};

}  // namespace tressil

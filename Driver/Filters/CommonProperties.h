#pragma once
// The property ids that the capture, render and codec sets share: the chip registers (id 3), the video
// connector value (id 4), the I2C access (id 7) and the reserved id 8.

#include <atomic>

#include "Driver/Device/BoardDevice.h"
#include "Driver/Filters/PropertyRequest.h"
#include "Driver/Logic/DriverParameters.h"

namespace tressil {

// The device and register a mode-1 I2C Set selects for the following reads (kept in the filter).
class I2cSelection {
 public:
  void Select(UCHAR device, UCHAR reg) { packed_.store(static_cast<USHORT>(device << 8 | reg)); }
  UCHAR Device() const { return static_cast<UCHAR>(packed_.load() >> 8); }
  UCHAR Register() const { return static_cast<UCHAR>(packed_.load() & 0xFF); }

 private:
  std::atomic<USHORT> packed_{0};
};

class CommonProperties {
 public:
  // Chip registers. activeFlags: Get's active flag of chip 0 and chip 1; modeWord: the one a Set looks at.
  static NTSTATUS ChipRegisters(PropertyRequest& request, BoardDevice& device, const bool (&activeFlags)[2],
                                ULONG modeWord);
  static NTSTATUS VideoConnector(PropertyRequest& request, BoardDevice& device, eDriverParameter which);
  static NTSTATUS I2c(PropertyRequest& request, BoardDevice& device, I2cSelection& selection);
  static NTSTATUS Reserved() { return STATUS_SUCCESS; }
};

// The board device of a filter.
BoardDevice* DeviceOfFilter(PKSFILTER filter);

}  // namespace tressil

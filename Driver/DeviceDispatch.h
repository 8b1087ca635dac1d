#pragma once
// The device dispatch routines that need nothing of the board: PostStart, and QueryCapabilities, which makes
// the board a fixed device that may be locked and has a unique id.

#include "Driver/StreamingApi.h"

namespace tressil {

NTSTATUS DevicePostStart(PKSDEVICE device);
NTSTATUS DeviceQueryCapabilities(PKSDEVICE device, PIRP irp, PDEVICE_CAPABILITIES capabilities);

}  // namespace tressil

#pragma once
// The device dispatch routines that need nothing of the board: PostStart, and QueryCapabilities, which makes
// the board a fixed device that may be locked and has a unique id.

#include "Driver/Base/StreamingApi.h"

namespace tressil {

NTSTATUS DevicePostStart(PKSDEVICE device);
// PnP start and stop of the board device.
NTSTATUS DeviceStart(PKSDEVICE device, PIRP irp, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST raw);
void DeviceStop(PKSDEVICE device, PIRP irp);
NTSTATUS DeviceQueryCapabilities(PKSDEVICE device, PIRP irp, PDEVICE_CAPABILITIES capabilities);

}  // namespace tressil

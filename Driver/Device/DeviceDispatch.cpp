/*
 * Forwards PnP start and stop to the board held in the device's context, and answers the
 * post-start and capability requests without it.
 */
#include "Driver/Device/DeviceDispatch.h"

#include "Driver/Device/BoardDevice.h"

namespace tressil {

NTSTATUS DevicePostStart(PKSDEVICE) {
  return STATUS_SUCCESS;
}

NTSTATUS DeviceStart(PKSDEVICE device, PIRP irp, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST raw) {
  BoardDevice* board = BoardDevice::FromKsDevice(device);
  // A device whose context holds no board fails its start, whereas DeviceStop then does nothing.
  return board == nullptr ? STATUS_UNSUCCESSFUL : board->Start(irp, translated, raw);
}

void DeviceStop(PKSDEVICE device, PIRP) {
  if (BoardDevice* board = BoardDevice::FromKsDevice(device)) board->Stop();
}

NTSTATUS DeviceQueryCapabilities(PKSDEVICE, PIRP, PDEVICE_CAPABILITIES capabilities) {
  // Fields not assigned below keep the values they came with.
  if (capabilities == nullptr) return STATUS_SUCCESS;
  capabilities->EjectSupported = 0;
  capabilities->Removable = 0;
  capabilities->DockDevice = 0;
  capabilities->SilentInstall = 0;
  capabilities->RawDeviceOK = 0;
  capabilities->SurpriseRemovalOK = 0;
  capabilities->LockSupported = 1;
  capabilities->UniqueID = 1;
  capabilities->D1Latency = 0;
  capabilities->D2Latency = 0;
  capabilities->D3Latency = 0;
  return STATUS_SUCCESS;
}

}  // namespace tressil

#include "Driver/Filters/ChipPin.h"

#include "Driver/Device/BoardDevice.h"

namespace tressil {

NTSTATUS ChipPin::ConfigureFor(BoardDevice& device, ChipParameterOwner& owner) {
  const NTSTATUS status = device.ConfigureChips(modeWord, &owner);
  configured = status == STATUS_SUCCESS;
  return status;
}

NTSTATUS ChipPin::StepDown(BoardDevice& device, ChipParameterOwner& owner, KSSTATE to, KSSTATE from) {
  if (from == KSSTATE_RUN && to == KSSTATE_PAUSE) {
    device.DisableQueue(modeWord);
    const NTSTATUS drained = device.DrainClones(ksPin_);
    if (drained != STATUS_SUCCESS) {
      // The pin stays running with its outstanding frames.
      device.EnableQueue(modeWord);
      return drained;
    }
    configured = false;
    device.StopChips(modeWord);
    running = 0;
    return ConfigureFor(device, owner);
  }
  if (from == KSSTATE_PAUSE && to == KSSTATE_ACQUIRE) {
    configured = false;
    device.StopChips(modeWord);
    return STATUS_SUCCESS;
  }
  if (from == KSSTATE_ACQUIRE && to == KSSTATE_STOP) {
    device.EnableQueue(modeWord);
    device.ReleaseFunction(modeWord);
    modeWord = 0;
    functionCode = 0;
    return STATUS_SUCCESS;
  }
  return STATUS_SUCCESS;
}

}  // namespace tressil

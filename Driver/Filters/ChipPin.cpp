#include "Driver/Filters/ChipPin.h"

#include "Driver/Device/BoardDevice.h"
#include "Driver/Filters/VideoFormat.h"

namespace tressil {

NTSTATUS ChipPin::ClaimFunctionOfFormat(BoardDevice& device,
                                        ULONG (*functionOf)(const KS_DATAFORMAT_VIDEOINFOHEADER2&),
                                        const KS_DATAFORMAT_VIDEOINFOHEADER2*& format, BYTE& streamFormat) {
  format = PinVideoFormat(ksPin_);
  if (format == nullptr) return STATUS_INVALID_PARAMETER;
  streamFormat = CompressedStreamFormat(format->DataFormat.SubFormat);
  if (streamFormat == 0) return STATUS_INVALID_PARAMETER;
  const ULONG function = functionOf(*format);
  functionCode = function;
  if (function == 0) return STATUS_INVALID_PARAMETER;
  const LONG word = device.ClaimFunction(function);
  if (word < 0) {
    functionCode = 0;
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  modeWord = static_cast<ULONG>(word);
  requestCount = 0;
  return STATUS_SUCCESS;
}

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

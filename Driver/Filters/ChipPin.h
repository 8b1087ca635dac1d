#pragma once
// A pin that boots the chips of its claimed function with its filter's parameters (the capture and render
// pins): whether the chips are configured for it, and the state steps from run down to stop that both take.

#include <atomic>

#include "Driver/Filters/PinBase.h"
#include "Platform/Formats/KsDataFormats.h"

namespace tressil {

class BoardDevice;
class ChipParameterOwner;

class ChipPin : public PinBase {
 public:
  // Set once the chips have booted with this pin's filter as their owner, cleared when they are released.
  std::atomic<bool> configured{false};

 protected:
  // Stop to acquire: the connection format, its compressed stream format and the function that functionOf
  // gives it, claimed on device (the function code and mode word kept, the request count restarted).
  // STATUS_SUCCESS with format and streamFormat set.
  NTSTATUS ClaimFunctionOfFormat(BoardDevice& device,
                                 ULONG (*functionOf)(const KS_DATAFORMAT_VIDEOINFOHEADER2&),
                                 const KS_DATAFORMAT_VIDEOINFOHEADER2*& format, BYTE& streamFormat);
  // Acquire to pause: the chips boot with the owner's parameters.
  NTSTATUS ConfigureFor(BoardDevice& device, ChipParameterOwner& owner);
  // Run to pause (the queue drains, bounded; the chips stop and boot again), pause to acquire (the chips
  // stop) and acquire to stop (the function is released); any other step does nothing and succeeds.
  NTSTATUS StepDown(BoardDevice& device, ChipParameterOwner& owner, KSSTATE to, KSSTATE from);
};

}  // namespace tressil

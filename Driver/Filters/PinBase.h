#pragma once
// The common fields of the driver's pin objects: the kernel-streaming pin, the running flag, the mode word
// and function code of the claimed chips, the stream pointer holder and the count of requests queued since
// the last claim; and the pin's and-gate operations.

#include "Driver/Base/StreamingApi.h"
#include "Driver/Transfer/StreamPointerHolder.h"

namespace tressil {

class PinBase {
 public:
  PinBase() = default;
  virtual ~PinBase() = default;
  PinBase(const PinBase&) = delete;
  PinBase& operator=(const PinBase&) = delete;

  PKSPIN KsPin() const { return ksPin_; }
  void SetKsObject(PKSPIN pin) { ksPin_ = pin; }

  // Turns the pin's and-gate input off (processing stops until it is turned on again).
  void GateOff();
  // Turns the gate input on and asks the class driver to process the pin again.
  void GateOn();

  UCHAR running = 0;
  ULONG modeWord = 0;
  ULONG functionCode = 0;
  StreamPointerHolder streamPointer;
  ULONG requestCount = 0;

 protected:
  PKSPIN ksPin_ = nullptr;
};

}  // namespace tressil

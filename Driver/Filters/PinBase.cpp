#include "Driver/Filters/PinBase.h"

namespace tressil {

void PinBase::GateOff() {
  if (ksPin_ == nullptr) return;
  PKSGATE gate = KsPinGetAndGate(ksPin_);
  if (gate != nullptr) KsGateTurnInputOff(gate);
}

void PinBase::GateOn() {
  if (ksPin_ == nullptr) return;
  PKSGATE gate = KsPinGetAndGate(ksPin_);
  if (gate != nullptr) KsGateTurnInputOn(gate);
  KsPinAttemptProcessing(ksPin_, TRUE);
}

}  // namespace tressil

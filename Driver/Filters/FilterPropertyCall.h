#pragma once
// The prologue every board filter's property handler shares: the request, the filter object the IRP addresses
// and its board device; for the capture and render filters also their pin 0, held for the call, and its mode
// word.

#include <optional>

#include "Driver/Filters/CommonProperties.h"
#include "Driver/Filters/PropertyRequest.h"
#include "Driver/Logic/ModeWord.h"

namespace tressil {

template <typename Filter>
class FilterPropertyCall {
 public:
  FilterPropertyCall(PIRP irp, PKSIDENTIFIER identifier, PVOID data)
      : request(irp, identifier, data),
        ksFilter(KsGetFilterFromIrp(irp)),
        filter(ksFilter == nullptr ? nullptr : static_cast<Filter*>(ksFilter->Context)),
        device(DeviceOfFilter(ksFilter)) {}

  // False when the IRP names no filter object or board device (the handler answers STATUS_INVALID_PARAMETER).
  bool Bound() const { return filter != nullptr && device != nullptr; }

  PropertyRequest request;
  PKSFILTER ksFilter;
  Filter* filter;
  BoardDevice* device;
};

// A filter whose pin 0 carries the mode word that names the chips in use.
template <typename Filter, typename Pin>
class PinnedFilterPropertyCall : public FilterPropertyCall<Filter> {
 public:
  using FilterPropertyCall<Filter>::FilterPropertyCall;

  // Holds pin 0 until the call ends; call once, after Bound().
  void HoldPin() {
    held_.emplace(this->ksFilter, 0);
    pin = held_->template Object<Pin>();
    modeWord = pin == nullptr ? 0 : pin->modeWord;
  }

  // The chip registers id with the chips the pin's mode word names active.
  NTSTATUS ChipRegisters() {
    const bool active[2] = {ChipNamed(modeWord, 0), ChipNamed(modeWord, 1)};
    return CommonProperties::ChipRegisters(this->request, *this->device, active, modeWord);
  }

  Pin* pin = nullptr;
  ULONG modeWord = 0;

 private:
  std::optional<HeldPin> held_;
};

}  // namespace tressil

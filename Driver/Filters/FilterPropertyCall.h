#pragma once
// The prologue every board filter's property handler shares: the request, the filter object the IRP addresses
// and its board device; for the capture and render filters also their pin 0, held for the call, its mode word
// and the dispatch of the property ids the two sets share.

#include <optional>

#include "Driver/Filters/CommonProperties.h"
#include "Driver/Filters/PropertyRequest.h"
#include "Driver/Logic/ModeWord.h"
#include "Include/BoardProperties.h"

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

  // The ids the capture and render sets share: the chip registers (with the chips the pin's mode word names
  // active), the filter's connector value, I2C and the reserved id. Empty for an id of the filter's own.
  std::optional<NTSTATUS> SharedProperty(eDriverParameter connector) {
    PropertyRequest& request = this->request;
    BoardDevice& device = *this->device;
    switch (request.Id()) {
      case KSPROPERTY_BOARD_CHIPREGISTERS: {
        const bool active[2] = {ChipNamed(modeWord, 0), ChipNamed(modeWord, 1)};
        return CommonProperties::ChipRegisters(request, device, active, modeWord);
      }
      case KSPROPERTY_BOARD_VIDEOINMODE:  // the same id as KSPROPERTY_BOARD_VIDEOOUTMODE
        return CommonProperties::VideoConnector(request, device, connector);
      case KSPROPERTY_BOARD_I2C:
        return CommonProperties::I2c(request, device, this->filter->i2c);
      case KSPROPERTY_BOARD_RESERVED:
        return CommonProperties::Reserved();
      default:
        return std::nullopt;
    }
  }

  Pin* pin = nullptr;
  ULONG modeWord = 0;

 private:
  std::optional<HeldPin> held_;
};

}  // namespace tressil

#pragma once
// The common fields of the driver's filter objects (capture, codec, render): the kernel-streaming filter and
// the spin lock that guards the filter's parameter block.

#include "Driver/Base/SpinLock.h"
#include "Driver/Base/StreamingApi.h"

namespace tressil {

class FilterBase {
 public:
  FilterBase() = default;
  virtual ~FilterBase() = default;
  FilterBase(const FilterBase&) = delete;
  FilterBase& operator=(const FilterBase&) = delete;

  PKSFILTER KsFilter() const { return ksFilter_; }
  void SetKsObject(PKSFILTER filter) { ksFilter_ = filter; }
  SpinLock& Lock() { return lock_; }

 protected:
  PKSFILTER ksFilter_ = nullptr;
  SpinLock lock_;
};

}  // namespace tressil

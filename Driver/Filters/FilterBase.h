#pragma once
// The common fields of the driver's filter objects (capture, codec, render): the kernel-streaming filter and
// the spin lock that guards the filter's parameter block.

#include "Driver/Base/SpinLock.h"
#include "Driver/Base/StreamingApi.h"
#include "Driver/Logic/ModeWord.h"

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
  // A copy, taken under the lock, of a parameter block with one half a chip, as a Get returns it for a pin
  // using modeWord: with one chip in use, its half stands for both.
  template <typename Block, typename Half>
  Block ReadChipHalves(const Block& block, Half (Block::*halves)[2], ULONG modeWord) {
    Block copy{};
    {
      SpinLockGuard guard(lock_);
      copy = block;
    }
    if (ChipCount(modeWord) == 1) {
      const ULONG chip = ChipNamed(modeWord, 0) ? 0 : 1;
      (copy.*halves)[1 - chip] = (copy.*halves)[chip];
    }
    return copy;
  }

  PKSFILTER ksFilter_ = nullptr;
  SpinLock lock_;
};

}  // namespace tressil

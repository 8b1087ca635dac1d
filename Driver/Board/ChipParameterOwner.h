#pragma once
// What a filter that starts a chip offers to the chip's parameter programming: its parameter blocks. The
// owner pointer that a chip stores at its start (CodecChip::Owner) is a ChipParameterOwner*. A filter keeps
// its blocks current under its own lock before it asks for programming; a block the filter does not have is
// null. The after-boot programming, which runs from the deferred procedure call, takes that lock itself.

#include "Driver/Base/SpinLock.h"
#include "Include/BoardRecords.h"

namespace tressil {

class ChipParameterOwner {
 public:
  static constexpr ULONG kHostBlockWords = 20;

  virtual ~ChipParameterOwner() = default;
  virtual tCaptureBoardParms* CaptureParameters() { return nullptr; }
  virtual tCodecBoardParms* CodecParameters() { return nullptr; }
  // The codec filter's 20-word host parameter block (host order).
  virtual ULONG* HostParameterBlock() { return nullptr; }
  virtual tRenderBoardParms* RenderParameters() { return nullptr; }
  // The lock that guards the blocks (the filter's spin lock); null for an owner without one.
  virtual SpinLock* ParameterLock() { return nullptr; }
};

}  // namespace tressil

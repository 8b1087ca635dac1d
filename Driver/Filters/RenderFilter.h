#pragma once
// The render filter and its input pin: compressed fields or frames played out through the board's video
// outputs. The filter holds the decoder records of both chips and serves the render board property set; the
// pin claims and boots the chips and queues one host-to-board request per sample, one at a time.

#include <atomic>

#include "Driver/Board/ChipParameterOwner.h"
#include "Driver/Filters/ChipPin.h"
#include "Driver/Filters/CommonProperties.h"
#include "Driver/Filters/FilterBase.h"

namespace tressil {

class RenderFilter : public FilterBase, public ChipParameterOwner {
 public:
  NTSTATUS Initialize(PIRP irp);
  NTSTATUS Close(PIRP) { return STATUS_SUCCESS; }

  tRenderBoardParms* RenderParameters() override { return &block_; }
  SpinLock* ParameterLock() override { return &lock_; }

  // Video modes and stream formats of the records for the pin's claimed function (connection height).
  void AdjustForFunction(ULONG modeWord, BYTE streamFormat, LONG height);
  // A copy of the block as a Get returns it for a pin using modeWord.
  tRenderBoardParms ReadBlock(ULONG modeWord);

  static NTSTATUS HandleProperty(PIRP irp, PKSIDENTIFIER request, PVOID data);

  I2cSelection i2c;

 private:
  NTSTATUS SetDecoderParameters(PropertyRequest& request, class RenderPin* pin);
  tRenderBoardParms block_{};
};

class RenderPin : public ChipPin {
 public:
  NTSTATUS Initialize(PIRP) { return STATUS_SUCCESS; }
  NTSTATUS Close(PIRP) { return STATUS_SUCCESS; }

  static NTSTATUS SetDataFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PVOID oldAttributes,
                                const KSDATARANGE* range, const void* attributeRange);
  static NTSTATUS IntersectFormat(PVOID context, PIRP irp, PKSP_PIN pinInstance, PKSDATARANGE callerRange,
                                  PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data,
                                  PULONG dataSize);
  static NTSTATUS SetState(PKSPIN pin, KSSTATE to, KSSTATE from);
  static NTSTATUS Process(PKSPIN pin);

  static ULONG FunctionOfFormat(const KS_DATAFORMAT_VIDEOINFOHEADER2& format);
  // Programs chip 1, then chip 0, once they are configured; true with nothing to do before then.
  bool ProgramChips(BoardDevice& device);
  tQueueStats Stats() const { return {framesQueued.load(), bytesQueued.load()}; }

  std::atomic<DWORD> framesQueued{0};
  std::atomic<DWORD> bytesQueued{0};

 private:
  NTSTATUS ChangeState(BoardDevice& device, KSSTATE to, KSSTATE from);
  NTSTATUS ProcessSample(BoardDevice& device);

  UCHAR headerBytes_[2][2] = {};
};

}  // namespace tressil

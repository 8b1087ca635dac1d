#pragma once
// The capture filter and its output pin: live video from the board's inputs, compressed by the chips into
// one sample per field or frame. The filter holds the capture parameter block and serves the capture board
// property set; the pin claims and boots the chips and hands one transfer request per frame buffer to the
// transfer engine.

#include <atomic>

#include "Driver/Board/ChipParameterOwner.h"
#include "Driver/Filters/ChipPin.h"
#include "Driver/Filters/CommonProperties.h"
#include "Driver/Filters/FilterBase.h"

namespace tressil {

class CaptureFilter : public FilterBase, public ChipParameterOwner {
 public:
  NTSTATUS Initialize(PIRP irp);
  NTSTATUS Close(PIRP) { return STATUS_SUCCESS; }

  tCaptureBoardParms* CaptureParameters() override { return &block_; }
  SpinLock* ParameterLock() override { return &lock_; }

  // The live capture range from chip 0's video mode and stream format (called under the filter lock).
  static void ChooseOutputFormat(const tCaptureBoardParms& block);
  // Video modes and stream formats of the halves for the pin's claimed function.
  void AdjustForFunction(ULONG modeWord, BYTE streamFormat);

  static NTSTATUS HandleProperty(PIRP irp, PKSIDENTIFIER request, PVOID data);

  // A copy of the block as a Get returns it for a pin using modeWord.
  tCaptureBoardParms ReadBlock(ULONG modeWord);
  std::atomic<bool> parametersChanged{false};
  std::atomic<bool> pinConnected{false};
  I2cSelection i2c;

 private:
  NTSTATUS SetEncoderParameters(PropertyRequest& request, class CapturePin* pin);
  tCaptureBoardParms block_{};
};

class CapturePin : public ChipPin {
 public:
  NTSTATUS Initialize(PIRP) { return STATUS_SUCCESS; }
  NTSTATUS Close(PIRP);

  static NTSTATUS SetDataFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PVOID oldAttributes,
                                const KSDATARANGE* range, const void* attributeRange);
  static NTSTATUS IntersectFormat(PVOID context, PIRP irp, PKSP_PIN pinInstance, PKSDATARANGE callerRange,
                                  PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data,
                                  PULONG dataSize);
  static NTSTATUS SetState(PKSPIN pin, KSSTATE to, KSSTATE from);
  static NTSTATUS Process(PKSPIN pin);

  // The capture function of a connection format (0: none).
  static ULONG FunctionOfFormat(const KS_DATAFORMAT_VIDEOINFOHEADER2& format);
  // Programs the chips of the mode word (chip 0 first, stopping at a failure) once they are configured;
  // true with nothing to do before then (chips that boot for the pin take the block at their boot).
  // live: the live form (the parameters Set), or the pin's running flag (its pending-parameter step).
  bool ProgramChips(BoardDevice& device, bool live);

 private:
  CaptureFilter& Filter() const;
  NTSTATUS ChangeState(BoardDevice& device, KSSTATE to, KSSTATE from);
  NTSTATUS ProcessFrame(BoardDevice& device);
};

}  // namespace tressil

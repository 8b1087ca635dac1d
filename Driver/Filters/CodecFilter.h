#pragma once
// The codec filter and its two pins: the board's chips as a memory-to-memory codec. Compressed input
// decodes to YUY2 or IYUV output, YUY2 or raw-frame input encodes to compressed output. Each Process call
// queues one input and one output request to the transfer engine and waits for the output.

#include <atomic>

#include "Driver/Board/ChipParameterOwner.h"
#include "Driver/Filters/CommonProperties.h"
#include "Driver/Filters/FilterBase.h"
#include "Driver/Filters/PinBase.h"
#include "Include/PictureKinds.h"

namespace tressil {

class CodecFilter : public FilterBase, public ChipParameterOwner {
 public:
  static constexpr ULONG kKindNone = 0;
  static constexpr ULONG kKindEncode = 1;
  static constexpr ULONG kKindDecode = 2;
  static constexpr ULONG kVariantYuy2 = 3;
  // The decoded output of a two-chip decode: a 720p frame or a 1080i field at two bytes a pixel.
  static constexpr ULONG kDecode720Bytes = TwoBytePictureBytes(PictureKindOf(eRangeKind::Frame720p));
  static constexpr ULONG kDecode1080Bytes = TwoBytePictureBytes(PictureKindOf(eRangeKind::Field1080i));
  // The longest wait for one output request.
  static constexpr LONGLONG kOutputWait = -600000;  // 60 ms

  NTSTATUS Initialize(PIRP irp);
  NTSTATUS Close(PIRP) { return STATUS_SUCCESS; }

  tCodecBoardParms* CodecParameters() override { return &block_; }
  ULONG* HostParameterBlock() override { return host_; }
  SpinLock* ParameterLock() override { return &lock_; }

  bool ClaimKind(ULONG kind);
  void SetStreamFormat(BYTE format);
  void SetInputVariant();
  void SetInputSize(LONG width, LONG height);
  // The output pin's live range from an input template (null: none).
  void BuildOutputFormat(const KS_DATARANGE_VIDEO2* input);
  // The template an intersect of the input pin chose.
  void SetInputTemplate(const KS_DATARANGE_VIDEO2& range);
  bool InputTemplate(KS_DATARANGE_VIDEO2& range);

  ULONG Kind();
  tCodecBoardParms ReadBlock();
  // Decoded bytes of one output frame for the claimed function (0 for an encode).
  ULONG OutputBytes();

  static NTSTATUS HandleProperty(PIRP irp, PKSIDENTIFIER request, PVOID data);
  static NTSTATUS Process(PKSFILTER filter, PKSPROCESSPIN_INDEXENTRY index);

  std::atomic<ULONG> modeWord{0};
  std::atomic<ULONG> function{0};

 private:
  NTSTATUS SetCodecParameters(PropertyRequest& request);
  NTSTATUS RawFrameFormat(PropertyRequest& request, BoardDevice& device);
  NTSTATUS ProcessPins(BoardDevice& device, PKSPROCESSPIN input, PKSPROCESSPIN output);

  tCodecBoardParms block_{};
  ULONG kind_ = kKindNone;
  ULONG host_[kHostBlockWords] = {};
  ULONG variant_ = 0;
  KS_DATARANGE_VIDEO2 template_{};
  bool hasTemplate_ = false;
};

class CodecInputPin : public PinBase {
 public:
  NTSTATUS Initialize(PIRP) { return STATUS_SUCCESS; }
  NTSTATUS Close(PIRP);

  static NTSTATUS SetDataFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PVOID oldAttributes,
                                const KSDATARANGE* range, const void* attributeRange);
  static NTSTATUS IntersectFormat(PVOID context, PIRP irp, PKSP_PIN pinInstance, PKSDATARANGE callerRange,
                                  PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data,
                                  PULONG dataSize);
  static NTSTATUS SetState(PKSPIN pin, KSSTATE to, KSSTATE from);

  UCHAR headerBytes[2][2] = {};
};

class CodecOutputPin : public PinBase {
 public:
  NTSTATUS Initialize(PIRP);
  NTSTATUS Close(PIRP) { return STATUS_SUCCESS; }

  static NTSTATUS SetDataFormat(PKSPIN, PKSDATAFORMAT, PVOID, const KSDATARANGE*, const void*) {
    return STATUS_SUCCESS;
  }
  static NTSTATUS IntersectFormat(PVOID context, PIRP irp, PKSP_PIN pinInstance, PKSDATARANGE callerRange,
                                  PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data,
                                  PULONG dataSize);
  static NTSTATUS SetState(PKSPIN pin, KSSTATE to, KSSTATE from);

  KEVENT outputDone{};
};

}  // namespace tressil

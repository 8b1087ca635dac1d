#include "Driver/Filters/CaptureFilter.h"

#include <mutex>

#include "Driver/Device/BoardDriver.h"
#include "Driver/Filters/FilterPropertyCall.h"
#include "Driver/Filters/VideoFormat.h"
#include "Driver/Logic/ModeWord.h"
#include "Include/BoardProperties.h"
#include "Include/PictureKinds.h"

namespace tressil {
namespace {

// The live capture range is one for the driver image; its readers and writers take this lock.
std::mutex& LiveRangeLock() {
  static std::mutex lock;
  return lock;
}

KS_DATARANGE_VIDEO2& LiveRange() {
  return BoardDriver::Instance()->Descriptors().CaptureRange();
}

CaptureFilter* FilterOfPin(PKSPIN pin) {
  PKSFILTER filter = KsPinGetParentFilter(pin);
  return filter == nullptr ? nullptr : static_cast<CaptureFilter*>(filter->Context);
}

}  // namespace

NTSTATUS CaptureFilter::Initialize(PIRP) {
  SpinLockGuard guard(lock_);
  block_ = DefaultCaptureBoardParms();
  parametersChanged = false;
  pinConnected = false;
  return STATUS_SUCCESS;
}

void CaptureFilter::ChooseOutputFormat(const tCaptureBoardParms& block) {
  const tPictureKind* kind = PictureKindOfMode(block.encoder[0].videoMode);
  if (kind == nullptr) return;
  const BYTE format = StreamFormat(block.encoder[0]);
  if (format != STREAMFORMAT_J2C && format != STREAMFORMAT_JP2) return;
  std::lock_guard guard(LiveRangeLock());
  LiveRange() = MakeDataRange(
      kind->rangeKind, format == STREAMFORMAT_J2C ? eRangeCoding::Compressed : eRangeCoding::Compressed2);
}

void CaptureFilter::AdjustForFunction(ULONG modeWord, BYTE streamFormat) {
  SpinLockGuard guard(lock_);
  for (ULONG chip = 0; chip < 2; ++chip) {
    tZtcKelEncoderType2Parms& half = block_.encoder[chip];
    // The chip's mode follows its capture function; a one-segment kind that the function also serves (the
    // deinterlaced frame of a field's function) stays.
    const ULONG function = FunctionOfChip(modeWord, chip);
    const tPictureKind* kind = PictureKindOfFunction(function);
    if (kind != nullptr && kind->captureFunction == function) {
      const tPictureKind* current = PictureKindOfMode(half.videoMode);
      const bool kept = current != nullptr && !current->twoSegment && current->captureFunction == function;
      if (!kept) half.videoMode = ChipModeOf(*kind, chip);
    }
    if (ChipNamed(modeWord, chip)) {
      half.codeStreamFormat = static_cast<BYTE>((half.codeStreamFormat & ~STREAMFORMAT_MASK) |
                                                (streamFormat & STREAMFORMAT_MASK));
    }
  }
}

tCaptureBoardParms CaptureFilter::ReadBlock(ULONG modeWord) {
  return ReadChipHalves(block_, &tCaptureBoardParms::encoder, modeWord);
}

NTSTATUS CaptureFilter::SetEncoderParameters(PropertyRequest& request, CapturePin* pin) {
  tCaptureBoardParms local{};
  if (!request.ReadRecord(&local, sizeof(local))) return STATUS_INVALID_PARAMETER;
  for (ULONG half = 0; half < 2; ++half) {
    if (!CheckEncoderParameters(local.encoder[half]) ||
        !IsVideoModeAllowedInCaptureHalf(local.encoder[half].videoMode, static_cast<int>(half)))
      return STATUS_INVALID_PARAMETER;
  }
  BoardDevice* device = DeviceOfFilter(ksFilter_);
  SpinLockGuard guard(lock_);
  // A connected pin's format cannot change through the parameters.
  if (pinConnected) {
    for (ULONG half = 0; half < 2; ++half) {
      local.encoder[half].videoMode = block_.encoder[half].videoMode;
      local.encoder[half].codeStreamFormat = block_.encoder[half].codeStreamFormat;
    }
  }
  block_ = local;
  parametersChanged = true;
  ChooseOutputFormat(block_);
  if (pin == nullptr || device == nullptr) return STATUS_SUCCESS;
  // The block is stored; a chip that does not take it is reported (the pin tries again at its next frame).
  // Always the live form: the boot-only fields of a booted chip wait for its next boot.
  return pin->ProgramChips(*device, true) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS CaptureFilter::HandleProperty(PIRP irp, PKSIDENTIFIER identifier, PVOID data) {
  PinnedFilterPropertyCall<CaptureFilter, CapturePin> call(irp, identifier, data);
  PropertyRequest& request = call.request;
  if (request.Set() != KSPROPSETID_CaptureBoard) return STATUS_NOT_IMPLEMENTED;
  if (!call.Bound()) return STATUS_INVALID_PARAMETER;
  call.HoldPin();
  if (const auto shared = call.SharedProperty(kVideoInMode)) return *shared;
  if (request.Id() != KSPROPERTY_BOARD_ENCODERPARAMS) return STATUS_NOT_FOUND;
  if (!request.IsGet()) return call.filter->SetEncoderParameters(request, call.pin);
  return request.AnswerRecord([&] { return call.filter->ReadBlock(call.modeWord); });
}

// Pin.

CaptureFilter& CapturePin::Filter() const {
  return *FilterOfPin(ksPin_);
}

NTSTATUS CapturePin::Close(PIRP) {
  if (CaptureFilter* filter = FilterOfPin(ksPin_)) filter->pinConnected = false;
  return STATUS_SUCCESS;
}

ULONG CapturePin::FunctionOfFormat(const KS_DATAFORMAT_VIDEOINFOHEADER2& format) {
  const BITMAPINFOHEADER& bmi = format.VideoInfoHeader2.bmiHeader;
  if (bmi.biWidth == 1920 && format.VideoInfoHeader2.AvgTimePerFrame == 200000)
    return kFunctionCapture1080At25;
  const tPictureKind* kind = PictureKindOfSize(bmi.biWidth, bmi.biHeight);
  return kind == nullptr ? 0 : kind->captureFunction;
}

NTSTATUS CapturePin::SetDataFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PVOID, const KSDATARANGE* range,
                                   const void*) {
  if (!ConnectionMatchesRange(pin, range)) return STATUS_NO_MATCH;
  if (oldFormat == nullptr) {
    if (CaptureFilter* filter = FilterOfPin(pin)) filter->pinConnected = true;
    return STATUS_SUCCESS;
  }
  return pin->DeviceState == KSSTATE_STOP ? STATUS_SUCCESS : STATUS_INVALID_DEVICE_STATE;
}

NTSTATUS CapturePin::IntersectFormat(PVOID, PIRP, PKSP_PIN, PKSDATARANGE callerRange, PKSDATARANGE,
                                     ULONG bufferSize, PVOID data, PULONG dataSize) {
  const KS_DATARANGE_VIDEO2* caller = VideoInfo2Range(callerRange);
  KS_DATARANGE_VIDEO2 live{};
  {
    std::lock_guard guard(LiveRangeLock());
    live = LiveRange();
  }
  if (caller == nullptr || caller->DataRange.SubFormat != live.DataRange.SubFormat ||
      caller->VideoInfoHeader.bmiHeader.biWidth != live.VideoInfoHeader.bmiHeader.biWidth ||
      caller->VideoInfoHeader.bmiHeader.biHeight != live.VideoInfoHeader.bmiHeader.biHeight) {
    return STATUS_NO_MATCH;
  }
  return WriteIntersection(live.DataRange, live.VideoInfoHeader, false, bufferSize, data, dataSize);
}

bool CapturePin::ProgramChips(BoardDevice& device, bool live) {
  // A connected pin whose chips have not booted yet: they take the block when they boot.
  if (!configured) return true;
  for (LONG chip = 0; chip < 2; ++chip) {
    if (!ChipNamed(modeWord, static_cast<ULONG>(chip))) continue;
    if (!device.ProgramChip(chip, live)) return false;
  }
  return true;
}

NTSTATUS CapturePin::SetState(PKSPIN pin, KSSTATE to, KSSTATE from) {
  auto* object = static_cast<CapturePin*>(pin->Context);
  BoardDevice* device = BoardDevice::FromKsDevice(KsPinGetDevice(pin));
  if (object == nullptr || device == nullptr || FilterOfPin(pin) == nullptr) return STATUS_INVALID_PARAMETER;
  return object->ChangeState(*device, to, from);
}

NTSTATUS CapturePin::ChangeState(BoardDevice& device, KSSTATE to, KSSTATE from) {
  CaptureFilter& filter = Filter();
  if (from == KSSTATE_STOP && to == KSSTATE_ACQUIRE) {
    const KS_DATAFORMAT_VIDEOINFOHEADER2* format = nullptr;
    BYTE streamFormat = 0;
    const NTSTATUS claimed = ClaimFunctionOfFormat(device, &FunctionOfFormat, format, streamFormat);
    if (claimed != STATUS_SUCCESS) return claimed;
    filter.AdjustForFunction(modeWord, streamFormat);
    return STATUS_SUCCESS;
  }
  if (from == KSSTATE_ACQUIRE && to == KSSTATE_PAUSE) return ConfigureFor(device, filter);
  if (from == KSSTATE_PAUSE && to == KSSTATE_RUN) {
    device.EnableQueue(modeWord);
    running = 1;
    device.EnableInterruptsOfChips(modeWord);
    return STATUS_SUCCESS;
  }
  return StepDown(device, filter, to, from);
}

NTSTATUS CapturePin::Process(PKSPIN pin) {
  auto* object = static_cast<CapturePin*>(pin->Context);
  BoardDevice* device = BoardDevice::FromKsDevice(KsPinGetDevice(pin));
  if (object == nullptr || device == nullptr || FilterOfPin(pin) == nullptr) return STATUS_PENDING;
  return object->ProcessFrame(*device);
}

NTSTATUS CapturePin::ProcessFrame(BoardDevice& device) {
  PKSSTREAM_POINTER leading = KsPinGetLeadingEdgeStreamPointer(ksPin_, KSSTREAM_POINTER_STATE_LOCKED);
  if (leading == nullptr) return STATUS_PENDING;
  StreamPointerHolder clone;
  clone.Clone(leading);
  if (clone.Empty()) {
    KsStreamPointerUnlock(leading, FALSE);
    return STATUS_PENDING;
  }
  CaptureFilter& filter = Filter();
  const KS_DATAFORMAT_VIDEOINFOHEADER2* format = PinVideoFormat(ksPin_);
  auto* request = static_cast<tTransferRequest*>(clone.Get()->Context);
  *request = tTransferRequest{};
  request->Data = clone.Get()->StreamHeader->Data;
  request->ModeWord = modeWord;
  request->Direction = kDirectionBoardToHost;
  request->FrameTime = format == nullptr ? 0 : format->VideoInfoHeader2.AvgTimePerFrame;
  clone.Get()->StreamHeader->DataUsed = 0;

  NTSTATUS status = STATUS_PENDING;
  const ULONG remaining = leading->OffsetOut.Remaining;
  if (remaining != 0) {
    {
      // The flag and the block change together under the lock in the parameters Set.
      SpinLockGuard guard(filter.Lock());
      request->KeepHeader = filter.CaptureParameters()->keepHeader;
      if (filter.parametersChanged && ProgramChips(device, running != 0)) filter.parametersChanged = false;
    }
    if (device.SubmitRequest(ksPin_, clone.Get())) {
      clone.Reset();
      ++requestCount;
      status = KsStreamPointerAdvanceOffsets(leading, 0, remaining, FALSE);
    } else {
      clone.Delete();
    }
  } else {
    clone.Delete();
  }
  if (NT_SUCCESS(status) || status == STATUS_PENDING) {
    KsStreamPointerUnlock(leading, FALSE);
    return status;
  }
  return status == STATUS_DEVICE_NOT_READY ? STATUS_SUCCESS : status;
}

}  // namespace tressil

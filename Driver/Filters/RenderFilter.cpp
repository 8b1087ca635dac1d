#include "Driver/Filters/RenderFilter.h"

#include <cstring>

#include "Driver/Device/BoardDriver.h"
#include "Driver/Filters/FilterPropertyCall.h"
#include "Driver/Filters/VideoFormat.h"
#include "Driver/Logic/ModeWord.h"
#include "Include/BoardProperties.h"
#include "Include/PictureKinds.h"

namespace tressil {
namespace {

RenderFilter* FilterOfPin(PKSPIN pin) {
  PKSFILTER filter = KsPinGetParentFilter(pin);
  return filter == nullptr ? nullptr : static_cast<RenderFilter*>(filter->Context);
}

bool SameRangeFlags(const KS_DATARANGE_VIDEO2& a, const KS_DATARANGE_VIDEO2& b) {
  return a.bFixedSizeSamples == b.bFixedSizeSamples && a.bTemporalCompression == b.bTemporalCompression &&
         a.StreamDescriptionFlags == b.StreamDescriptionFlags &&
         a.MemoryAllocationFlags == b.MemoryAllocationFlags &&
         std::memcmp(&a.ConfigCaps, &b.ConfigCaps, sizeof(a.ConfigCaps)) == 0;
}

}  // namespace

NTSTATUS RenderFilter::Initialize(PIRP) {
  SpinLockGuard guard(lock_);
  block_.decoder[0] = DefaultDecoderParms(VIDEOMODE_NTSC);
  block_.decoder[1] = DefaultDecoderParms(VIDEOMODE_NTSC);
  return STATUS_SUCCESS;
}

void RenderFilter::AdjustForFunction(ULONG modeWord, BYTE streamFormat, LONG height) {
  SpinLockGuard guard(lock_);
  for (ULONG chip = 0; chip < 2; ++chip) {
    tDecoderParms& record = block_.decoder[chip];
    const ULONG function = FunctionOfChip(modeWord, chip);
    // The chip's mode follows its render function; the picture height tells a deinterlaced frame from a
    // field of the same function.
    const tPictureKind* served = PictureKindOfFunction(function);
    if (served != nullptr && served->renderFunction == function) {
      const tPictureKind* sized = PictureKindOfHeight(height);
      record.videoMode =
          ChipModeOf(sized != nullptr && sized->renderFunction == function ? *sized : *served, chip);
      if (chip == 0 && served->twoSegment) record.control9 = static_cast<BYTE>(record.control9 & ~0x10);
    }
    if (ChipNamed(modeWord, chip)) {
      record.streamFormat =
          static_cast<BYTE>((record.streamFormat & ~STREAMFORMAT_MASK) | (streamFormat & STREAMFORMAT_MASK));
    }
  }
}

tRenderBoardParms RenderFilter::ReadBlock(ULONG modeWord) {
  return ReadChipHalves(block_, &tRenderBoardParms::decoder, modeWord);
}

NTSTATUS RenderFilter::SetDecoderParameters(PropertyRequest& request, RenderPin* pin) {
  tRenderBoardParms local{};
  if (!request.ReadRecord(&local, sizeof(local))) return STATUS_INVALID_PARAMETER;
  if (!CheckDecoderParameters(local.decoder[0]) || !CheckDecoderParameters(local.decoder[1]))
    return STATUS_INVALID_PARAMETER;
  BoardDevice* device = DeviceOfFilter(ksFilter_);
  SpinLockGuard guard(lock_);
  block_ = local;
  if (pin == nullptr || device == nullptr) return STATUS_SUCCESS;
  return pin->ProgramChips(*device) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS RenderFilter::HandleProperty(PIRP irp, PKSIDENTIFIER identifier, PVOID data) {
  PinnedFilterPropertyCall<RenderFilter, RenderPin> call(irp, identifier, data);
  PropertyRequest& request = call.request;
  // The codec set's I2C and reserved ids come here too.
  const bool codecShared =
      request.Set() == KSPROPSETID_CodecBoard &&
      (request.Id() == KSPROPERTY_BOARD_I2C || request.Id() == KSPROPERTY_BOARD_RESERVED);
  if (request.Set() != KSPROPSETID_RenderBoard || codecShared) return STATUS_NOT_IMPLEMENTED;
  if (!call.Bound()) return STATUS_INVALID_PARAMETER;
  call.HoldPin();
  if (const auto shared = call.SharedProperty(kVideoOutMode)) return *shared;
  switch (request.Id()) {
    case KSPROPERTY_BOARD_DECODERPARAMS: {
      if (!request.IsGet()) return call.filter->SetDecoderParameters(request, call.pin);
      return request.AnswerRecord([&] { return call.filter->ReadBlock(call.modeWord); });
    }
    case KSPROPERTY_BOARD_QUEUESTATS: {
      if (request.DataLength() < sizeof(tQueueStats)) return STATUS_BUFFER_TOO_SMALL;
      if (call.pin != nullptr) {
        const tQueueStats stats = call.pin->Stats();
        request.Answer(&stats, sizeof(stats));
      }
      return STATUS_SUCCESS;
    }
    default:
      return STATUS_NOT_FOUND;
  }
}

// Pin.

ULONG RenderPin::FunctionOfFormat(const KS_DATAFORMAT_VIDEOINFOHEADER2& format) {
  const BITMAPINFOHEADER& bmi = format.VideoInfoHeader2.bmiHeader;
  const tPictureKind* kind = PictureKindOfSize(bmi.biWidth, bmi.biHeight);
  return kind == nullptr ? 0 : kind->renderFunction;
}

NTSTATUS RenderPin::SetDataFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PVOID, const KSDATARANGE* range,
                                  const void*) {
  if (!ConnectionMatchesRange(pin, range)) return STATUS_NO_MATCH;
  if (oldFormat != nullptr && pin->DeviceState != KSSTATE_STOP) return STATUS_INVALID_DEVICE_STATE;
  return STATUS_SUCCESS;
}

NTSTATUS RenderPin::IntersectFormat(PVOID, PIRP, PKSP_PIN, PKSDATARANGE callerRange,
                                    PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data,
                                    PULONG dataSize) {
  const KS_DATARANGE_VIDEO2* caller = VideoInfo2Range(callerRange);
  const KS_DATARANGE_VIDEO2* tried = VideoInfo2Range(descriptorRange);
  if (caller == nullptr || tried == nullptr || !SameRangeFlags(*caller, *tried)) return STATUS_NO_MATCH;
  const KSPIN_DESCRIPTOR& pin =
      BoardDriver::Instance()->Descriptors().RenderFilter().PinDescriptors[0].PinDescriptor;
  ULONG at = 0;
  while (at < pin.DataRangesCount && pin.DataRanges[at] != descriptorRange) ++at;
  for (; at < pin.DataRangesCount; ++at) {
    const KS_DATARANGE_VIDEO2* range = VideoInfo2Range(pin.DataRanges[at]);
    if (range == nullptr || range->DataRange.SubFormat != caller->DataRange.SubFormat) continue;
    return WriteIntersection(range->DataRange, range->VideoInfoHeader, true, bufferSize, data, dataSize);
  }
  return STATUS_NO_MATCH;
}

bool RenderPin::ProgramChips(BoardDevice& device) {
  // A connected pin whose chips have not booted yet: they take the block when they boot.
  if (!configured) return true;
  bool ok = true;
  for (LONG chip = 1; chip >= 0; --chip) {
    if (ChipNamed(modeWord, static_cast<ULONG>(chip))) ok = device.ProgramChip(chip, running != 0) && ok;
  }
  return ok;
}

NTSTATUS RenderPin::SetState(PKSPIN pin, KSSTATE to, KSSTATE from) {
  auto* object = static_cast<RenderPin*>(pin->Context);
  BoardDevice* device = BoardDevice::FromKsDevice(KsPinGetDevice(pin));
  if (object == nullptr || device == nullptr || FilterOfPin(pin) == nullptr) return STATUS_INVALID_PARAMETER;
  return object->ChangeState(*device, to, from);
}

NTSTATUS RenderPin::ChangeState(BoardDevice& device, KSSTATE to, KSSTATE from) {
  RenderFilter& filter = *FilterOfPin(ksPin_);
  if (from == KSSTATE_STOP && to == KSSTATE_ACQUIRE) {
    const KS_DATAFORMAT_VIDEOINFOHEADER2* format = nullptr;
    BYTE streamFormat = 0;
    const NTSTATUS claimed = ClaimFunctionOfFormat(device, &FunctionOfFormat, format, streamFormat);
    if (claimed != STATUS_SUCCESS) return claimed;
    filter.AdjustForFunction(modeWord, streamFormat, format->VideoInfoHeader2.bmiHeader.biHeight);
    const tRenderBoardParms block = filter.ReadBlock(modeWord);
    for (ULONG chip = 0; chip < 2; ++chip) {
      headerBytes_[chip][0] = block.decoder[chip].videoMode;
      headerBytes_[chip][1] = static_cast<UCHAR>(block.decoder[chip].streamFormat & STREAMFORMAT_MASK);
    }
    return STATUS_SUCCESS;
  }
  if (from == KSSTATE_ACQUIRE && to == KSSTATE_PAUSE) return ConfigureFor(device, filter);
  if (from == KSSTATE_PAUSE && to == KSSTATE_RUN) {
    if (running == 0) {
      running = 1;
      device.EnableQueue(modeWord);
      device.EnableInterruptsOfChips(modeWord);
    }
    return STATUS_SUCCESS;
  }
  return StepDown(device, filter, to, from);
}

NTSTATUS RenderPin::Process(PKSPIN pin) {
  auto* object = static_cast<RenderPin*>(pin->Context);
  BoardDevice* device = BoardDevice::FromKsDevice(KsPinGetDevice(pin));
  if (object == nullptr || device == nullptr) return STATUS_PENDING;
  return object->ProcessSample(*device);
}

NTSTATUS RenderPin::ProcessSample(BoardDevice& device) {
  PKSSTREAM_POINTER leading = KsPinGetLeadingEdgeStreamPointer(ksPin_, KSSTREAM_POINTER_STATE_LOCKED);
  if (leading == nullptr) return STATUS_PENDING;
  // An empty sample (a network source sends them while no frame is ready) carries nothing for the board:
  // it is passed over, since left at the leading edge it would hold every sample behind it.
  if (leading->OffsetIn.Remaining == 0) {
    const NTSTATUS passed = KsStreamPointerAdvanceOffsets(leading, 0, 0, TRUE);
    if (passed == STATUS_DEVICE_NOT_READY) return STATUS_SUCCESS;
    KsStreamPointerUnlock(leading, FALSE);
    return passed;
  }
  StreamPointerHolder clone;
  clone.Clone(leading);
  if (clone.Empty()) {
    KsStreamPointerUnlock(leading, FALSE);
    return STATUS_PENDING;
  }
  const KS_DATAFORMAT_VIDEOINFOHEADER2* format = PinVideoFormat(ksPin_);
  auto* request = static_cast<tTransferRequest*>(clone.Get()->Context);
  *request = tTransferRequest{};
  request->Data = clone.Get()->StreamHeader->Data;
  request->ModeWord = modeWord;
  request->Direction = kDirectionHostToBoard;
  request->FrameTime = format == nullptr ? 0 : format->VideoInfoHeader2.AvgTimePerFrame;
  std::memcpy(request->HeaderBytes, headerBytes_, sizeof(headerBytes_));
  request->FrameNumber = requestCount;
  const ULONG dataUsed = clone.Get()->StreamHeader->DataUsed;

  NTSTATUS status = STATUS_PENDING;
  const ULONG remaining = leading->OffsetIn.Remaining;
  // One sample in flight: the engine turns the gate on again when it completes, which may happen before
  // the submission returns, so the gate closes first.
  GateOff();
  if (remaining != 0 && device.SubmitRequest(ksPin_, clone.Get())) {
    clone.Reset();
    ++requestCount;
    framesQueued.fetch_add(1);
    bytesQueued.fetch_add(dataUsed);
    status = KsStreamPointerAdvanceOffsets(leading, remaining, 0, FALSE);
  } else {
    // Refused: the gate opens again without asking for processing; the next arrival does.
    if (PKSGATE gate = KsPinGetAndGate(ksPin_)) KsGateTurnInputOn(gate);
    clone.Delete();
  }
  if (NT_SUCCESS(status) || status == STATUS_PENDING) {
    KsStreamPointerUnlock(leading, FALSE);
    return status;
  }
  return status == STATUS_DEVICE_NOT_READY ? STATUS_SUCCESS : status;
}

}  // namespace tressil

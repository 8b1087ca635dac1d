/*
 * Connecting the input pin picks the direction, records the picture size and publishes the range
 * that the output pin may then connect with. Stop to acquire on the input pin claims the board
 * function and stores its mode word in the filter, where processing, the properties and the output
 * pin's state step read it. The parameter and host blocks are handed to the chip boot through the
 * ChipParameterOwner interface and are guarded by the filter's spin lock; the published range is
 * driver-wide and has its own mutex. The input pin takes the chips through their states, while the
 * output pin only drains its own requests.
 */
#include "Driver/Filters/CodecFilter.h"

#include <cstring>
#include <mutex>

#include "Driver/Device/BoardDriver.h"
#include "Driver/Device/DriverDescriptors.h"
#include "Driver/Filters/FilterPropertyCall.h"
#include "Driver/Filters/VideoFormat.h"
#include "Driver/Logic/ModeWord.h"
#include "Include/BoardProperties.h"
#include "Include/PictureKinds.h"

namespace tressil {
namespace {

constexpr ULONG kHostEncodeWord19 = 0x00160000;
constexpr ULONG kHostDecodeWord19 = 0x00100000;
constexpr ULONG kHostWord18Default = 0x00030000;
constexpr ULONG kHostPackingYuy2 = 0x00150000;
constexpr KPRIORITY kWaitPriority = 31;

// The published output range sits in the driver's descriptors, which the codec filters share, so
// one filter's lock_ would not keep two filters apart.
std::mutex& OutputRangeLock() {
  static std::mutex lock;
  return lock;
}

CodecFilter* FilterOfPin(PKSPIN pin) {
  PKSFILTER filter = KsPinGetParentFilter(pin);
  return filter == nullptr ? nullptr : static_cast<CodecFilter*>(filter->Context);
}

bool CodecInputSubtype(const GUID& subtype) {
  return subtype == MEDIASUBTYPE_YUY2 || subtype == MEDIASUBTYPE_J2kCompressed ||
         subtype == MEDIASUBTYPE_J2kCompressed2 || subtype == MEDIASUBTYPE_RawFrames;
}

// The output template of an input connection; false when its size names none.
bool TemplateOfInput(const BITMAPINFOHEADER& bmi, KS_DATARANGE_VIDEO2& range) {
  // A high-definition width names its kind whatever the height; a standard-definition kind goes by height.
  const tPictureKind* wide = PictureKindOfWidth(bmi.biWidth);
  // IYUV here is more than a label: BuildOutputFormat recognises a two-segment decode by this
  // subtype and leaves its output planar instead of turning it into YUY2.
  if (wide != nullptr && wide->twoSegment) {
    range = MakeDataRange(wide->rangeKind, eRangeCoding::Yuy2);
    range.DataRange.SubFormat = MEDIASUBTYPE_IYUV;
    return true;
  }
  const tPictureKind* kind = PictureKindOfHeight(bmi.biHeight);
  // A two-segment kind found by height alone is refused, because its width already failed to name
  // it above; such a size has no template.
  if (kind == nullptr || kind->twoSegment) return false;
  range = MakeDataRange(kind->rangeKind, eRangeCoding::Yuy2);
  return true;
}

}  // namespace

NTSTATUS CodecFilter::Initialize(PIRP) {
  SpinLockGuard guard(lock_);
  block_ = DefaultCodecBoardParms();
  kind_ = kKindNone;
  variant_ = 0;
  std::memset(host_, 0, sizeof(host_));
  host_[18] = kHostWord18Default;
  modeWord = 0;
  function = 0;
  return STATUS_SUCCESS;
}

// The first claim fixes the direction, and a repeat of the same kind succeeds without touching
// anything. The other kind is refused until kKindNone releases the claim, which the input pin does
// when it closes.
bool CodecFilter::ClaimKind(ULONG kind) {
  SpinLockGuard guard(lock_);
  if (kind == kKindNone) {
    kind_ = kKindNone;
    variant_ = 0;
    return true;
  }
  if (kind_ != kKindNone) return kind_ == kind;
  kind_ = kind;
  // Word 19 of the host block follows the direction and is written only by the claim that sets the
  // kind; a release leaves it as it is.
  host_[19] = kind == kKindEncode ? kHostEncodeWord19 : kHostDecodeWord19;
  return true;
}

// The kind decides which half of the block is changed, so ClaimKind has to come first; with no
// kind claimed nothing is written. Bits outside STREAMFORMAT_MASK keep their value.
void CodecFilter::SetStreamFormat(BYTE format) {
  SpinLockGuard guard(lock_);
  BYTE& target = kind_ == kKindEncode ? block_.encoder.codeStreamFormat : block_.decoder.streamFormat;
  if (kind_ == kKindNone) return;
  target = static_cast<BYTE>((target & ~STREAMFORMAT_MASK) | (format & STREAMFORMAT_MASK));
}

void CodecFilter::SetInputVariant() {
  SpinLockGuard guard(lock_);
  variant_ = kVariantYuy2;
  host_[0] = kHostPackingYuy2;
}

void CodecFilter::SetInputSize(LONG width, LONG height) {
  // A size that names a picture kind is stored with that kind's coded height, so the height read
  // back from the host block can differ from the connection's.
  if (const tPictureKind* kind = PictureKindOfSize(width, height)) height = kind->codedHeight;
  SpinLockGuard guard(lock_);
  // Sizes live in the upper half of their host words: a width of 720 (0x2D0) is stored as
  // 0x02D00000, and readers shift it down by 16.
  host_[3] = static_cast<ULONG>(width) << 16;
  host_[4] = static_cast<ULONG>(height) << 16;
}

void CodecFilter::SetInputTemplate(const KS_DATARANGE_VIDEO2& range) {
  SpinLockGuard guard(lock_);
  template_ = range;
  hasTemplate_ = true;
}

// False until an intersect of the input pin has stored a template; after that the latest one stays
// for the life of the filter.
bool CodecFilter::InputTemplate(KS_DATARANGE_VIDEO2& range) {
  SpinLockGuard guard(lock_);
  if (!hasTemplate_) return false;
  range = template_;
  return true;
}

ULONG CodecFilter::Kind() {
  SpinLockGuard guard(lock_);
  return kind_;
}

tCodecBoardParms CodecFilter::ReadBlock() {
  SpinLockGuard guard(lock_);
  return block_;
}

// The function is the one claimed at stop to acquire, so the result is 0 before a claim and after
// the release. The standard-definition size comes from the host block: 720 by 512 gives 2 * 720 *
// 512 = 737280 bytes.
ULONG CodecFilter::OutputBytes() {
  switch (function.load()) {
    case kFunctionDecodeSd: {
      SpinLockGuard guard(lock_);
      return 2 * (host_[3] >> 16) * (host_[4] >> 16);
    }
    case kFunctionDecode720:
      return kDecode720Bytes;
    case kFunctionDecode1080:
      return kDecode1080Bytes;
    default:
      return 0;
  }
}

// Turns the input's template into the one range the output pin will accept. A null input, or a
// filter with no kind, publishes the empty range and so withdraws an earlier one.
void CodecFilter::BuildOutputFormat(const KS_DATARANGE_VIDEO2* input) {
  KS_DATARANGE_VIDEO2 range = EmptyDataRange();
  ULONG kind = 0;
  ULONG variant = 0;
  BYTE encodeFormat = 0;
  {
    // The fields are copied out in one locked step so that they belong together, and the spin lock
    // is released before the range mutex is taken below; the two are not held at once.
    SpinLockGuard guard(lock_);
    kind = kind_;
    variant = variant_;
    encodeFormat = StreamFormat(block_.encoder);
  }
  if (input != nullptr && kind == kKindDecode) {
    range = *input;
    range.bFixedSizeSamples = 1;
    BITMAPINFOHEADER& bmi = range.VideoInfoHeader.bmiHeader;
    if (range.DataRange.SubFormat == MEDIASUBTYPE_IYUV) {
      bmi.biCompression = MAKEFOURCC('I', 'Y', 'U', 'V');
    } else if (variant == kVariantYuy2) {
      range.DataRange.SubFormat = MEDIASUBTYPE_YUY2;
      bmi.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
      bmi.biBitCount = 16;
      // YUY2 takes two bytes a pixel, so 720 by 486 gives 699840 bytes.
      bmi.biSizeImage = static_cast<DWORD>(bmi.biWidth * bmi.biHeight * 2);
    } else {
      range = EmptyDataRange();
    }
  } else if (input != nullptr && kind == kKindEncode) {
    range = *input;
    // Compressed pictures vary in length, so the samples are not declared as fixed in size, unlike
    // the decoded ones above.
    range.bFixedSizeSamples = 0;
    range.VideoInfoHeader.bmiHeader.biCompression = 0;
    range.VideoInfoHeader.bmiHeader.biBitCount = 24;
    // Only these two encoder formats replace the subtype; with another one the range keeps the
    // subtype of the input template. The format is the one in the encoder parameters, so a change
    // to them shows here only when the range is next built.
    if (encodeFormat == STREAMFORMAT_J2C || encodeFormat == STREAMFORMAT_JP2) {
      if (variant == kVariantYuy2) {
        range.DataRange.SubFormat =
            encodeFormat == STREAMFORMAT_J2C ? MEDIASUBTYPE_J2kCompressed : MEDIASUBTYPE_J2kCompressed2;
      } else {
        range = EmptyDataRange();
      }
    }
  }
  std::lock_guard guard(OutputRangeLock());
  BoardDriver::Instance()->Descriptors().CodecOutputRange() = range;
}

// The record is read and checked in a local copy, so a short or invalid one leaves the current
// block untouched and the lock is held only for the assignment.
NTSTATUS CodecFilter::SetCodecParameters(PropertyRequest& request) {
  tCodecBoardParms local{};
  if (!request.ReadRecord(&local, sizeof(local))) return STATUS_INVALID_PARAMETER;
  // Both records reach a chip at its next boot, so both must be valid.
  if (!CheckDecoderParameters(local.decoder) || !CheckEncoderParameters(local.encoder))
    return STATUS_INVALID_PARAMETER;
  SpinLockGuard guard(lock_);
  block_ = local;
  return STATUS_SUCCESS;
}

NTSTATUS CodecFilter::RawFrameFormat(PropertyRequest& request, BoardDevice& device) {
  if (request.DataLength() < sizeof(tRawFrameFormat)) return STATUS_BUFFER_TOO_SMALL;
  if (request.IsGet()) {
    // The host block is read from the device before the lock is taken, then replaces the filter's
    // own copy. When the mode word names both chips, chip 1 is read last and its block is the one
    // that stays.
    for (LONG chip = 0; chip < 2; ++chip) {
      if (!ChipNamed(modeWord, static_cast<ULONG>(chip))) continue;
      ULONG copy[kHostBlockWords] = {};
      device.ReadHostBlock(chip, copy);
      SpinLockGuard guard(lock_);
      std::memcpy(host_, copy, sizeof(host_));
      tRawFrameFormat format{};
      format.width = static_cast<WORD>(host_[3] >> 16);
      format.height = static_cast<WORD>(host_[4] >> 16);
      format.packing = static_cast<WORD>(host_[0] >> 16);
      format.fourth = static_cast<WORD>((host_[18] >> 16) & 0x7F);
      request.Answer(&format, sizeof(format));
    }
    return STATUS_SUCCESS;
  }
  tRawFrameFormat format{};
  request.ReadRecord(&format, sizeof(format));
  // The decoded picture must fit one frame buffer.
  if (2ull * format.width * format.height > DriverDescriptors::kFrameSize) return STATUS_INVALID_PARAMETER;
  SpinLockGuard guard(lock_);
  host_[19] = kHostEncodeWord19;
  host_[18] |= static_cast<ULONG>(format.fourth & 0x7F) << 16;
  host_[3] = static_cast<ULONG>(format.width) << 16;
  host_[4] = static_cast<ULONG>(format.height) << 16;
  host_[0] = static_cast<ULONG>(format.packing) << 16;
  for (ULONG w = 5; w <= 12; ++w) host_[w] = 0;
  return STATUS_SUCCESS;
}

// Other property sets are turned away before the call's filter and device are looked at; past the
// Bound check both can be used without further tests.
NTSTATUS CodecFilter::HandleProperty(PIRP irp, PKSIDENTIFIER identifier, PVOID data) {
  FilterPropertyCall<CodecFilter> call(irp, identifier, data);
  PropertyRequest& request = call.request;
  if (request.Set() != KSPROPSETID_CodecBoard) return STATUS_NOT_IMPLEMENTED;
  if (!call.Bound()) return STATUS_INVALID_PARAMETER;
  switch (request.Id()) {
    case KSPROPERTY_BOARD_CODECPARAMS: {
      if (!request.IsGet()) return call.filter->SetCodecParameters(request);
      return request.AnswerRecord([&] { return call.filter->ReadBlock(); });
    }
    case KSPROPERTY_BOARD_CHIPREGISTERS: {
      const bool active[2] = {false, true};
      return CommonProperties::ChipRegisters(request, *call.device, active, call.filter->modeWord);
    }
    case KSPROPERTY_BOARD_RAWFRAMEFORMAT:
      return call.filter->RawFrameFormat(request, *call.device);
    default:
      return STATUS_NOT_IMPLEMENTED;
  }
}

NTSTATUS CodecFilter::Process(PKSFILTER ksFilter, PKSPROCESSPIN_INDEXENTRY index) {
  auto* filter = static_cast<CodecFilter*>(ksFilter->Context);
  BoardDevice* device = DeviceOfFilter(ksFilter);
  if (filter == nullptr || device == nullptr) return STATUS_PENDING;
  const ULONG in = DriverDescriptors::kCodecInputPinId;
  const ULONG out = DriverDescriptors::kCodecOutputPinId;
  // An entry with a count of zero has no pin to look at, so it becomes null here and ProcessPins
  // decides what can be done without it.
  PKSPROCESSPIN input = index[in].Count > 0 ? index[in].Pins[0] : nullptr;
  PKSPROCESSPIN output = index[out].Count > 0 ? index[out].Pins[0] : nullptr;
  return filter->ProcessPins(*device, input, output);
}

// Queues the input first, then the output, and blocks until the output is done or its time is up.
// STATUS_SUCCESS means that the output request was accepted, not that it finished; BytesUsed tells
// that.
NTSTATUS CodecFilter::ProcessPins(BoardDevice& device, PKSPROCESSPIN input, PKSPROCESSPIN output) {
  if (input == nullptr || input->StreamPointer == nullptr) return STATUS_PENDING;
  auto* inputPin = static_cast<CodecInputPin*>(input->Pin->Context);
  // Read once, so that the input and output requests of this call carry the same mode word even if
  // a state change clears the filter's.
  const ULONG word = modeWord;
  {
    StreamPointerHolder clone;
    clone.Clone(input->StreamPointer);
    if (clone.Empty()) return STATUS_PENDING;
    const KS_DATAFORMAT_VIDEOINFOHEADER2* format = PinVideoFormat(input->Pin);
    // The request lives in the clone's context and therefore lasts as long as the clone, beyond
    // the end of this call if need be.
    auto* request = static_cast<tTransferRequest*>(clone.Get()->Context);
    *request = tTransferRequest{};
    request->Data = clone.Get()->StreamHeader->Data;
    request->ModeWord = word;
    request->Direction = kDirectionHostToBoard;
    request->FrameTime = format == nullptr ? 0 : format->VideoInfoHeader2.AvgTimePerFrame;
    std::memcpy(request->HeaderBytes, inputPin->headerBytes, sizeof(request->HeaderBytes));
    request->RawTrailer = format != nullptr && format->DataFormat.SubFormat == MEDIASUBTYPE_RawFrames;
    request->FrameNumber = inputPin->requestCount;
    // The empty-frame test comes first, so a frame with no bytes left is never submitted; its
    // clone is deleted like that of a refused request.
    if (input->StreamPointer->OffsetIn.Remaining == 0 || !device.SubmitRequest(input->Pin, clone.Get())) {
      clone.Delete();
      return STATUS_PENDING;
    }
    // Once submitted, the clone must outlive this block, so the holder lets go of it instead of
    // deleting it. The count rises only now, which keeps frame numbers free of gaps after a
    // refusal.
    clone.Reset();
    ++inputPin->requestCount;
  }
  if (output == nullptr || output->StreamPointer == nullptr) return STATUS_PENDING;
  auto* outputPin = static_cast<CodecOutputPin*>(output->Pin->Context);

  // A request that timed out earlier completes first, so that its signal is not taken for this one's.
  LARGE_INTEGER wait{};
  // A negative timeout is relative to now in units of 100 ns: -600000 is 60 ms.
  wait.QuadPart = kOutputWait;
  // At most 20 waits of 60 ms, about 1.2 s, are spent on leftover clones; after that the call goes
  // on even if one remains.
  for (int n = 0; n < 20 && KsPinGetFirstCloneStreamPointer(output->Pin) != nullptr; ++n)
    KeWaitForSingleObject(&outputPin->outputDone, Executive, KernelMode, FALSE, &wait);
  // Must come before the new request is submitted: a signal left over would end the wait below too
  // early, and clearing later could wipe out this request's own signal.
  KeClearEvent(&outputPin->outputDone);

  NTSTATUS status = STATUS_PENDING;
  bool submitted = false;
  {
    StreamPointerHolder clone;
    clone.Clone(output->StreamPointer);
    if (!clone.Empty()) {
      const KS_DATAFORMAT_VIDEOINFOHEADER2* format = PinVideoFormat(output->Pin);
      auto* request = static_cast<tTransferRequest*>(clone.Get()->Context);
      *request = tTransferRequest{};
      request->Data = clone.Get()->StreamHeader->Data;
      request->ModeWord = word;
      // ReadBlock takes the filter's lock for a copy, so a parameter Set running at the same time
      // cannot be seen half done.
      request->KeepHeader = ReadBlock().keepHeader;
      request->Direction = kDirectionBoardToHost;
      request->FrameTime = format == nullptr ? 0 : format->VideoInfoHeader2.AvgTimePerFrame;
      request->DoneEvent = &outputPin->outputDone;
      request->OutputBytes = OutputBytes();
      if (output->StreamPointer->OffsetOut.Remaining != 0 && device.SubmitRequest(output->Pin, clone.Get())) {
        clone.Reset();
        ++outputPin->requestCount;
        submitted = true;
        status = STATUS_SUCCESS;
      } else {
        clone.Delete();
      }
    }
  }
  output->BytesUsed = OutputBytes();

  PKTHREAD thread = KeGetCurrentThread();
  // The priority is raised only around the wait, so that the thread runs promptly once the event
  // is signalled, and is put back below on both outcomes.
  const KPRIORITY saved = KeSetPriorityThread(thread, kWaitPriority);
  // Without a submitted request nothing would signal the event, so the wait is skipped. A timeout
  // returns STATUS_TIMEOUT, which also counts as not done.
  const bool done = submitted && KeWaitForSingleObject(&outputPin->outputDone, Executive, KernelMode, FALSE,
                                                       &wait) == STATUS_SUCCESS;
  // Done: what the transfer delivered, which is nothing for a request that failed (a decode whose tail
  // came short is not handed on as a whole picture).
  if (done) output->BytesUsed = output->StreamPointer->StreamHeader->DataUsed;
  // A frame not done in time is not claimed full: it keeps what the transfer writes when it ends.
  if (!done) output->BytesUsed = 0;
  KeSetPriorityThread(thread, saved);

  // Both frames are ended whatever became of the output, so a late or refused output does not make
  // the same input frame come round again.
  input->Terminate = TRUE;
  output->Terminate = TRUE;
  return status;
}

// Input pin.

NTSTATUS CodecInputPin::Close(PIRP) {
  // Dropping the claim lets the next connection choose the other direction, and the null template
  // withdraws the output range that belonged to this one.
  if (CodecFilter* filter = FilterOfPin(ksPin_)) {
    filter->ClaimKind(CodecFilter::kKindNone);
    filter->BuildOutputFormat(nullptr);
  }
  return STATUS_SUCCESS;
}

// The order matters: the kind comes first because SetStreamFormat depends on it, and
// BuildOutputFormat comes last because it reads the kind and variant set before it. Compressed
// input means decode; YUY2 or raw frames mean encode.
NTSTATUS CodecInputPin::SetDataFormat(PKSPIN pin, PKSDATAFORMAT, PVOID, const KSDATARANGE* range,
                                      const void*) {
  CodecFilter* filter = FilterOfPin(pin);
  if (filter == nullptr || range == nullptr || range->Specifier != KSDATAFORMAT_SPECIFIER_VIDEOINFO2)
    return STATUS_NO_MATCH;
  const GUID& subtype = range->SubFormat;
  if (subtype == MEDIASUBTYPE_J2kCompressed || subtype == MEDIASUBTYPE_J2kCompressed2) {
    filter->ClaimKind(CodecFilter::kKindDecode);
    filter->SetStreamFormat(CompressedStreamFormat(subtype));
    filter->SetInputVariant();
  } else if (subtype == MEDIASUBTYPE_YUY2 || subtype == MEDIASUBTYPE_RawFrames) {
    filter->ClaimKind(CodecFilter::kKindEncode);
    filter->SetInputVariant();
  }
  KS_DATARANGE_VIDEO2 chosen{};
  const KS_DATAFORMAT_VIDEOINFOHEADER2* format = PinVideoFormat(pin);
  // The connection's own format is preferred; the template from the last intersect serves only
  // when that format is absent or its size names no kind. With neither, the stored size stays and
  // the empty range is published.
  const bool have = (format != nullptr && TemplateOfInput(format->VideoInfoHeader2.bmiHeader, chosen)) ||
                    filter->InputTemplate(chosen);
  if (have) {
    filter->SetInputSize(chosen.VideoInfoHeader.bmiHeader.biWidth, chosen.VideoInfoHeader.bmiHeader.biHeight);
  }
  filter->BuildOutputFormat(have ? &chosen : nullptr);
  return STATUS_SUCCESS;
}

NTSTATUS CodecInputPin::IntersectFormat(PVOID context, PIRP, PKSP_PIN, PKSDATARANGE callerRange,
                                        PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data,
                                        PULONG dataSize) {
  const KS_DATARANGE_VIDEO2* caller = VideoInfo2Range(callerRange);
  const KS_DATARANGE_VIDEO2* tried = VideoInfo2Range(descriptorRange);
  // The caller must ask for a codec input subtype at exactly the size of the descriptor range
  // being tried; a mismatch lets the next range have its turn.
  if (caller == nullptr || tried == nullptr || !CodecInputSubtype(caller->DataRange.SubFormat) ||
      caller->VideoInfoHeader.bmiHeader.biWidth != tried->VideoInfoHeader.bmiHeader.biWidth ||
      caller->VideoInfoHeader.bmiHeader.biHeight != tried->VideoInfoHeader.bmiHeader.biHeight) {
    return STATUS_NO_MATCH;
  }
  // The caller's range is the template a later connection falls back on.
  auto* ksFilter = static_cast<PKSFILTER>(context);
  if (auto* filter = ksFilter == nullptr ? nullptr : static_cast<CodecFilter*>(ksFilter->Context))
    filter->SetInputTemplate(*caller);
  return WriteIntersection(caller->DataRange, caller->VideoInfoHeader, true, bufferSize, data, dataSize);
}

NTSTATUS CodecInputPin::SetState(PKSPIN pin, KSSTATE to, KSSTATE from) {
  auto* object = static_cast<CodecInputPin*>(pin->Context);
  CodecFilter* filter = FilterOfPin(pin);
  BoardDevice* device = BoardDevice::FromKsDevice(KsPinGetDevice(pin));
  if (object == nullptr || filter == nullptr || device == nullptr) return STATUS_INVALID_PARAMETER;
  // This is the mode word from before the step. Stop to acquire replaces it with the claimed one;
  // the later steps rely on it still naming the claimed function.
  const ULONG word = filter->modeWord;
  if (from == KSSTATE_STOP && to == KSSTATE_ACQUIRE) {
    // The block is copied at this step, so a stream format changed later reaches headerBytes only
    // at the next acquire.
    const tCodecBoardParms block = filter->ReadBlock();
    const ULONG kind = filter->Kind();
    const KS_DATAFORMAT_VIDEOINFOHEADER2* format = PinVideoFormat(pin);
    const LONG width = format == nullptr ? 0 : format->VideoInfoHeader2.bmiHeader.biWidth;
    ULONG function = 0;
    if (kind == CodecFilter::kKindEncode) {
      function = kFunctionEncodeRaw;
    } else if (kind == CodecFilter::kKindDecode) {
      const tPictureKind* picture = PictureKindOfWidth(width);
      // The width picks the decode function; a width that names no kind falls back to the
      // standard-definition decode.
      function = picture != nullptr ? picture->decodeFunction : kFunctionDecodeSd;
      // Both pairs get the same two bytes, which ProcessPins copies into every input request. An
      // encode does not write them.
      for (auto& pair : object->headerBytes) {
        pair[0] = VIDEOMODE_CUSTOM;
        pair[1] = static_cast<UCHAR>(block.decoder.streamFormat & STREAMFORMAT_MASK);
      }
    } else {
      return STATUS_INSUFFICIENT_RESOURCES;
    }
    const LONG claimed = device->ClaimFunction(function);
    // A negative result is a refused claim; any other value is the mode word. Nothing has been
    // stored yet, so a refusal leaves the filter's mode word and function as they were.
    if (claimed < 0) return STATUS_INSUFFICIENT_RESOURCES;
    filter->modeWord = static_cast<ULONG>(claimed);
    filter->function = function;
    object->modeWord = static_cast<ULONG>(claimed);
    object->requestCount = 0;
    return STATUS_SUCCESS;
  }
  if (from == KSSTATE_ACQUIRE && to == KSSTATE_PAUSE) return device->ConfigureChips(word, filter);
  if (from == KSSTATE_PAUSE && to == KSSTATE_RUN) {
    device->EnableQueue(word);
    object->running = 1;
    device->EnableInterruptsOfChips(word);
    return STATUS_SUCCESS;
  }
  if (from == KSSTATE_RUN && to == KSSTATE_PAUSE) {
    // The workers finish the input requests they hold before the chips stop: a pin that went on to close
    // while a worker still served one of its frames would be used after it was gone.
    device->DisableQueue(word);
    const NTSTATUS drained = device->DrainClones(pin);
    // If the requests do not drain, the queue is opened again and the error returned with the
    // chips still going, so the pin stays in run.
    if (drained != STATUS_SUCCESS) {
      device->EnableQueue(word);
      return drained;
    }
    device->StopChips(word);
    object->running = 0;
    // The chips boot again at once, which leaves them ready for the next run and lets parameters
    // set meanwhile take effect.
    return device->ConfigureChips(word, filter);
  }
  if (from == KSSTATE_PAUSE && to == KSSTATE_ACQUIRE) {
    device->StopChips(word);
    return STATUS_SUCCESS;
  }
  if (from == KSSTATE_ACQUIRE && to == KSSTATE_STOP) {
    // Run to pause left the queue disabled, so it is enabled again while the mode word still
    // belongs to this pin, before the function is released.
    device->EnableQueue(word);
    device->ReleaseFunction(word);
    filter->modeWord = 0;
    filter->function = 0;
    object->modeWord = 0;
    return STATUS_SUCCESS;
  }
  return STATUS_SUCCESS;
}

// Output pin.

NTSTATUS CodecOutputPin::Initialize(PIRP) {
  // A synchronization event resets itself when it satisfies a wait, so each finished request
  // releases one wait in ProcessPins. It starts unsignalled.
  KeInitializeEvent(&outputDone, SynchronizationEvent, FALSE);
  return STATUS_SUCCESS;
}

// Offers only the range that the input connection published, ignoring the descriptor's own; the
// output therefore cannot connect before the input has. The range is copied under the mutex and
// compared afterwards.
NTSTATUS CodecOutputPin::IntersectFormat(PVOID, PIRP, PKSP_PIN, PKSDATARANGE callerRange, PKSDATARANGE,
                                         ULONG bufferSize, PVOID data, PULONG dataSize) {
  KS_DATARANGE_VIDEO2 live{};
  {
    std::lock_guard guard(OutputRangeLock());
    live = BoardDriver::Instance()->Descriptors().CodecOutputRange();
  }
  const KS_DATARANGE_VIDEO2* caller = VideoInfo2Range(callerRange);
  if (live.DataRange.SubFormat == GUID_NULL || caller == nullptr ||
      caller->DataRange.SubFormat != live.DataRange.SubFormat) {
    return STATUS_NO_MATCH;
  }
  return WriteIntersection(live.DataRange, live.VideoInfoHeader, false, bufferSize, data, dataSize);
}

// Only run to pause needs work here, since the input pin claims, boots and stops the chips. The
// queue closes before the drain so that no new request joins those being waited for.
NTSTATUS CodecOutputPin::SetState(PKSPIN pin, KSSTATE to, KSSTATE from) {
  CodecFilter* filter = FilterOfPin(pin);
  BoardDevice* device = BoardDevice::FromKsDevice(KsPinGetDevice(pin));
  if (filter == nullptr || device == nullptr) return STATUS_SUCCESS;
  if (from == KSSTATE_RUN && to == KSSTATE_PAUSE) {
    device->DisableQueue(filter->modeWord);
    const NTSTATUS drained = device->DrainClones(pin);
    if (drained != STATUS_SUCCESS) {
      // The pin stays running with its outstanding frames.
      device->EnableQueue(filter->modeWord);
      return drained;
    }
  }
  return STATUS_SUCCESS;
}

}  // namespace tressil

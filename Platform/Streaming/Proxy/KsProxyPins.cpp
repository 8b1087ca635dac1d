/*
 * Connects DirectShow pins to kernel-streaming pins: media types are turned into KSDATAFORMAT
 * blocks and back, and samples are exchanged with the driver as frames. Both pin classes hold a
 * KsPinPart that owns the kernel handle, opened in CompleteConnect, closed in BreakConnect and
 * moved through pause, run and stop with the filter. The input pin submits samples in Receive,
 * while the output pin collects frames on its own thread in Stream. The end of the stream crosses
 * from input to output as a flag, which that thread turns into DeliverEndOfStream.
 */
#include <chrono>
#include <cstring>

#include "Platform/DirectShow/DirectShowTypes.h"
#include "Platform/Streaming/Proxy/KsProxy.h"

namespace ksproxy {

using namespace ztc::ks;

// Storage is counted in ULONGLONG so that the header is 8-byte aligned. With a 64-byte header and
// cbFormat 90, size is 154 and (154 + 7) / 8 gives 20 elements, or 160 bytes; FormatSize still
// says 154.
std::vector<ULONGLONG> FormatFromMediaType(const AM_MEDIA_TYPE& type) {
  const ULONG size = sizeof(KSDATAFORMAT) + type.cbFormat;
  std::vector<ULONGLONG> storage((size + 7) / 8, 0);
  auto* format = reinterpret_cast<KSDATAFORMAT*>(storage.data());
  format->FormatSize = size;
  format->Flags = type.bTemporalCompression ? KSDATAFORMAT_TEMPORAL_COMPRESSION : 0;
  format->SampleSize = type.lSampleSize;
  format->MajorFormat = type.majortype;
  format->SubFormat = type.subtype;
  format->Specifier = type.formattype;
  if (type.cbFormat > 0 && type.pbFormat != nullptr) {
    std::memcpy(reinterpret_cast<UCHAR*>(storage.data()) + sizeof(KSDATAFORMAT), type.pbFormat,
                type.cbFormat);
  }
  return storage;
}

// size is what the buffer holds and FormatSize is what the block claims. The claim must cover the
// header and fit the buffer, so a FormatSize of 160 in a 152-byte buffer is refused before
// anything past the end is read.
HRESULT MediaTypeFromFormat(const KSDATAFORMAT* format, ULONG size, CMediaType* type) {
  if (format == nullptr || size < sizeof(KSDATAFORMAT) || format->FormatSize < sizeof(KSDATAFORMAT) ||
      format->FormatSize > size) {
    return E_INVALIDARG;
  }
  // Built in a local so that the caller's type stays untouched on failure.
  CMediaType result;
  result.SetType(&format->MajorFormat);
  result.SetSubtype(&format->SubFormat);
  result.SetFormatType(&format->Specifier);
  result.bTemporalCompression = (format->Flags & KSDATAFORMAT_TEMPORAL_COMPRESSION) != 0;
  result.bFixedSizeSamples = format->SampleSize != 0;
  result.lSampleSize = format->SampleSize;
  const ULONG block = format->FormatSize - sizeof(KSDATAFORMAT);
  // format + 1 is the first byte after the header. A FormatSize of 152 leaves a block of 88 bytes.
  if (block > 0 && !result.SetFormat(reinterpret_cast<const BYTE*>(format + 1), block)) return E_OUTOFMEMORY;
  *type = result;
  return S_OK;
}

// Asks the driver on each call, so ranges that change while the filter exists are noticed; the
// ranges stored at construction serve only when that query fails.
std::vector<std::vector<UCHAR>> KsPinPart::CurrentRanges() const {
  PinInfo now;
  if (!NT_SUCCESS(GetPinInfo(owner.Info().device, owner.Info().filter, pinId, &now))) return pinInfo.ranges;
  // A member of a local is not moved implicitly, so without std::move all range buffers would be
  // copied.
  return std::move(now.ranges);
}

// Compares three GUIDs only, and the first matching range decides. GUID_NULL is a wildcard in the
// range but not in the offered type. The format block is not looked at here; the driver sees it
// first in CreateKernelPin.
HRESULT KsPinPart::CheckType(const CMediaType* type) const {
  auto match = [](const GUID& a, const GUID& b) { return b == GUID_NULL || a == b; };
  for (const auto& bytes : CurrentRanges()) {
    if (bytes.size() < sizeof(KSDATARANGE)) continue;
    const auto* range = reinterpret_cast<const KSDATARANGE*>(bytes.data());
    if (match(type->majortype, range->MajorFormat) && match(type->subtype, range->SubFormat) &&
        match(type->formattype, range->Specifier)) {
      return S_OK;
    }
  }
  return S_FALSE;
}

// Positions map one to one to the ranges: with two ranges, 0 and 1 give types and 2 ends the
// enumeration.
HRESULT KsPinPart::TypeAt(int position, CMediaType* type) const {
  if (position < 0) return E_INVALIDARG;
  const std::vector<std::vector<UCHAR>> ranges = CurrentRanges();
  if (static_cast<std::size_t>(position) >= ranges.size()) return VFW_S_NO_MORE_ITEMS;
  const auto& bytes = ranges[position];
  if (bytes.size() < sizeof(KSDATARANGE)) return E_UNEXPECTED;
  const auto* range = reinterpret_cast<const KSDATARANGE*>(bytes.data());
  ULONG size = 0;
  // The first call passes no buffer and only learns the size; STATUS_BUFFER_OVERFLOW is its
  // expected answer. The second call fills a buffer of that size.
  NTSTATUS status = DataIntersection(owner.KernelFilter(), pinId, range, nullptr, 0, &size);
  if (status == STATUS_BUFFER_OVERFLOW && size >= sizeof(KSDATAFORMAT)) {
    std::vector<ULONGLONG> storage((size + 7) / 8);
    status = DataIntersection(owner.KernelFilter(), pinId, range, storage.data(), size, &size);
    if (NT_SUCCESS(status))
      return MediaTypeFromFormat(reinterpret_cast<KSDATAFORMAT*>(storage.data()), size, type);
  }
  // No intersection: the range's identifiers alone.
  CMediaType partial;
  partial.SetType(&range->MajorFormat);
  partial.SetSubtype(&range->SubFormat);
  partial.SetFormatType(&range->Specifier);
  *type = partial;
  return S_OK;
}

// Any earlier handle is closed first, and kernelPin is set only on success, so after a failure it
// is 0 and SetState does nothing.
HRESULT KsPinPart::CreateKernelPin(const CMediaType& type) {
  CloseKernelPin();
  const std::vector<ULONGLONG> format = FormatFromMediaType(type);
  KsHandle handle = 0;
  const NTSTATUS status =
      CreatePin(owner.KernelFilter(), pinId, reinterpret_cast<const KSDATAFORMAT*>(format.data()), &handle);
  if (!NT_SUCCESS(status)) return HresultFromStatus(status);
  kernelPin = handle;
  return S_OK;
}

void KsPinPart::CloseKernelPin() {
  // The exchange hands the handle to one caller only, so a failed connect, BreakConnect and the
  // destructor may all come here without closing it twice.
  const KsHandle handle = kernelPin.exchange(0);
  if (handle != 0) ztc::ks::CloseHandle(handle);
}

HRESULT KsPinPart::SetState(KSSTATE state) {
  const KsHandle handle = kernelPin.load();
  // An unconnected pin has no kernel pin and must not stop the filter from changing state.
  if (handle == 0) return S_OK;
  return HresultFromStatus(SetPinState(handle, state));
}

// Output pin ------------------------------------------------------------------------------------------------

CKsProxyOutputPin::CKsProxyOutputPin(CKsProxyFilter& filter, ULONG id, PinInfo info, HRESULT* result)
    : CBaseOutputPin("KsProxyOutput", &filter, filter.pStateLock(), result,
                     (u"Pin " + std::u16string(1, static_cast<char16_t>(u'0' + id))).c_str()),
      part_(filter, id, std::move(info)) {}

// The thread uses part_ and other members, so it is joined before the kernel pin is closed and the
// members go away.
CKsProxyOutputPin::~CKsProxyOutputPin() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  part_.CloseKernelPin();
  delete position_;
}

HRESULT CKsProxyOutputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (iid == IID_IKsPin) return GetInterface(static_cast<IKsPin*>(this), object);
  // Seeking is offered only when the filter has an input pin through which it can be passed
  // upstream. position_ is shared by all queries on this pin, hence the lock.
  if ((iid == IID_IMediaSeeking || iid == IID_IMediaPosition) && part_.owner.FirstInputPin() != nullptr) {
    CAutoLock lock(m_pLock);
    return CPosPassThru::QueryMadeOnce(position_, "Proxy output position", GetOwner(),
                                       part_.owner.FirstInputPin(), iid, object);
  }
  return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

// The driver must accept m_mt before the base class negotiates an allocator. If that negotiation
// fails, the kernel pin is closed again.
HRESULT CKsProxyOutputPin::CompleteConnect(IPin* receivePin) {
  HRESULT hr = part_.CreateKernelPin(m_mt);
  if (FAILED(hr)) return hr;
  hr = CBaseOutputPin::CompleteConnect(receivePin);
  if (FAILED(hr)) part_.CloseKernelPin();
  return hr;
}

HRESULT CKsProxyOutputPin::BreakConnect() {
  part_.CloseKernelPin();
  return CBaseOutputPin::BreakConnect();
}

// The buffer size comes from the driver's frame size, else the type's sample size, else 0x10000.
// It only raises the request: with a frame size of 4096, a cbBuffer of 1000 becomes 4096 and one
// of 8192 stays.
HRESULT CKsProxyOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = static_cast<LONG>(part_.pinInfo.frames != 0 ? part_.pinInfo.frames : 4);
  LONG size = static_cast<LONG>(part_.pinInfo.frameSize);
  if (size == 0) size = m_mt.lSampleSize != 0 ? static_cast<LONG>(m_mt.lSampleSize) : 0x10000;
  if (request->cbBuffer < size) request->cbBuffer = size;
  if (request->cbAlign <= 0) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may grant less than requested. Frames are collected straight into these buffers,
  // so a smaller one is refused.
  return actual.cbBuffer < size ? E_FAIL : S_OK;
}

// The base class commits the allocator first; otherwise GetDeliveryBuffer would fail and the new
// thread would end at once. Both flags are reset before the thread starts, so an end left from an
// earlier run is not delivered.
HRESULT CKsProxyOutputPin::Active() {
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  endOfInput_ = false;
  hr = part_.SetState(KSSTATE_PAUSE);
  if (FAILED(hr)) return hr;
  stop_ = false;
  if (!thread_.joinable()) thread_ = std::thread([this] { Stream(); });
  return S_OK;
}

HRESULT CKsProxyOutputPin::Run(REFERENCE_TIME) {
  return part_.SetState(KSSTATE_RUN);
}

// stop_ is set before the decommit, so the thread, once woken, does not start another round. The
// join comes before KSSTATE_STOP, so no collecting is under way when the kernel pin stops.
HRESULT CKsProxyOutputPin::Inactive() {
  stop_ = true;
  const HRESULT hr = CBaseOutputPin::Inactive();  // decommits: a waiting buffer request fails
  if (thread_.joinable()) thread_.join();
  part_.SetState(KSSTATE_STOP);
  return hr;
}

void CKsProxyOutputPin::Stream() {
  while (!stop_) {
    IMediaSample* sample = nullptr;
    if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || sample == nullptr) return;
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    FrameInfo info;
    NTSTATUS status = STATUS_TIMEOUT;
    // A timeout keeps the same sample and tries again, which gives the loop regular chances to see
    // stop_ and the end of input. The exchange lets each end go out once, although timeouts
    // continue after it.
    while (!stop_ && status == STATUS_TIMEOUT) {
      status = CollectFrame(part_.kernelPin.load(), buffer, static_cast<ULONG>(sample->GetSize()), &info, 50);
      // The end goes on only after the frames the driver is still filling from the last input.
      if (status == STATUS_TIMEOUT && endOfInput_ && FramesInProgress(part_.kernelPin.load()) == 0 &&
          endOfInput_.exchange(false)) {
        DeliverEndOfStream();
      }
    }
    // STATUS_TIMEOUT counts as success for NT_SUCCESS, so it needs its own test; it is still set
    // when stop_ ended the loop. Such a sample is released undelivered, as is one whose collection
    // failed.
    if (NT_SUCCESS(status) && status != STATUS_TIMEOUT) {
      sample->SetActualDataLength(static_cast<LONG>(info.dataUsed));
      if ((info.optionsFlags & KSSTREAM_HEADER_OPTIONSF_TIMEVALID) != 0) {
        REFERENCE_TIME start = info.presentationTime;
        REFERENCE_TIME end = start + info.duration;
        sample->SetTime(&start, &end);
      }
      sample->SetSyncPoint((info.optionsFlags & KSSTREAM_HEADER_OPTIONSF_SPLICEPOINT) != 0 ? TRUE : FALSE);
      Deliver(sample);
    }
    // Deliver does not take over the reference, so this release is needed on every path to return
    // the buffer to the allocator.
    sample->Release();
  }
}

// Input pin -------------------------------------------------------------------------------------------------

CKsProxyInputPin::CKsProxyInputPin(CKsProxyFilter& filter, ULONG id, PinInfo info, HRESULT* result)
    : CRenderedInputPin("KsProxyInput", &filter, filter.pStateLock(), result,
                        (u"Pin " + std::u16string(1, static_cast<char16_t>(u'0' + id))).c_str()),
      part_(filter, id, std::move(info)) {}

HRESULT CKsProxyInputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (iid == IID_IKsPin) return GetInterface(static_cast<IKsPin*>(this), object);
  return CRenderedInputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT CKsProxyInputPin::CompleteConnect(IPin* receivePin) {
  HRESULT hr = part_.CreateKernelPin(m_mt);
  if (FAILED(hr)) return hr;
  hr = CRenderedInputPin::CompleteConnect(receivePin);
  if (FAILED(hr)) part_.CloseKernelPin();
  return hr;
}

HRESULT CKsProxyInputPin::BreakConnect() {
  part_.CloseKernelPin();
  return CRenderedInputPin::BreakConnect();
}

// The kernel pin goes first: if the driver refuses to pause, the base class is not activated.
HRESULT CKsProxyInputPin::Active() {
  const HRESULT hr = part_.SetState(KSSTATE_PAUSE);
  if (FAILED(hr)) return hr;
  return CRenderedInputPin::Active();
}

HRESULT CKsProxyInputPin::Run(REFERENCE_TIME start) {
  const HRESULT hr = part_.SetState(KSSTATE_RUN);
  if (FAILED(hr)) return hr;
  return CRenderedInputPin::Run(start);
}

// Waits until the driver has no pending input, then flags every output pin, whose thread delivers
// the end after its last frame. Without an output pin this filter is the end of the chain, and the
// base class reports completion. CheckStreaming ends the wait on a stop or flush.
HRESULT CKsProxyInputPin::EndOfStream() {
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  const KsHandle pin = part_.kernelPin.load();
  while (PendingFrames(pin) > 0 && CheckStreaming() == S_OK)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  bool passedOn = false;
  for (int n = 0; n < m_pFilter->GetPinCount(); ++n) {
    if (auto* output = dynamic_cast<CKsProxyOutputPin*>(m_pFilter->GetPin(n))) {
      output->EndOfInput();
      passedOn = true;
    }
  }
  return passedOn ? S_OK : CRenderedInputPin::EndOfStream();
}

HRESULT CKsProxyInputPin::Inactive() {
  const HRESULT hr = CRenderedInputPin::Inactive();
  part_.SetState(KSSTATE_STOP);
  return hr;
}

HRESULT CKsProxyInputPin::Receive(IMediaSample* sample) {
  // The base class answers S_FALSE during a flush; that is passed on and the sample is not
  // submitted.
  HRESULT hr = CRenderedInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  FrameInfo info;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  // A sample without times is still submitted, only without the two valid flags. Times 400000 to
  // 800000 give a duration of 400000.
  if (SUCCEEDED(sample->GetTime(&start, &end))) {
    info.presentationTime = start;
    info.duration = end - start;
    info.optionsFlags |= KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID;
  }
  // IsSyncPoint says no with S_FALSE, which is also a success code, so the test is for S_OK.
  if (sample->IsSyncPoint() == S_OK) info.optionsFlags |= KSSTREAM_HEADER_OPTIONSF_SPLICEPOINT;
  const KsHandle pin = part_.kernelPin.load();
  const NTSTATUS status = SubmitFrame(pin, data, static_cast<ULONG>(sample->GetActualDataLength()), info);
  if (!NT_SUCCESS(status)) return HresultFromStatus(status);
  // Holds the upstream thread back while the driver is behind: five pending frames wait, four let
  // the call return. A stop or flush also ends the wait.
  while (PendingFrames(pin) > 4 && CheckStreaming() == S_OK)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return S_OK;
}

}  // namespace ksproxy

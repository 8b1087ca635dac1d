/*
 * Builds video media types and the two ends of a test graph. On the source's streaming thread,
 * FillBuffer waits for the gate that the test thread opens, then copies out the prepared samples
 * one by one. At the other end Receive stores each non-empty sample with its stamp under the
 * sink's lock and wakes whoever waits in WaitFor. The test thread gets copies, so it can look at
 * them while the graph runs. Make hands out either filter with one reference, which the caller has
 * to release.
 */
#include "Filters/Nasprel/tests/NetTestFilters.h"

#include <cstring>
#include <thread>

#include "Include/MediaSubtypes.h"
#include "Platform/Formats/FormatGuids.h"
#include "Platform/Formats/VideoFormats.h"

namespace net_testing {

namespace {
const CLSID kSourceClass = {0x6E1B0001, 0x1111, 0x4A4A, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kSinkClass = {0x6E1B0002, 0x1111, 0x4A4A, {1, 2, 3, 4, 5, 6, 7, 8}};
}  // namespace

CMediaType VideoType(const GUID& subtype, LONG width, LONG height, bool videoInfo2) {
  CMediaType type;
  type.SetType(&MEDIATYPE_Video);
  type.SetSubtype(&subtype);
  if (videoInfo2) {
    VIDEOINFOHEADER2 header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = height;
    header.bmiHeader.biBitCount = 16;
    // In units of 100 ns: 16.6833 ms a picture, or about 59.94 a second. FillBuffer spaces its
    // time stamps by the same figure.
    header.AvgTimePerFrame = 166833;
    type.SetFormatType(&FORMAT_VideoInfo2);
    type.SetFormat(reinterpret_cast<const BYTE*>(&header), sizeof header);
  } else {
    VIDEOINFOHEADER header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = height;
    header.bmiHeader.biBitCount = 24;
    type.SetFormatType(&FORMAT_VideoInfo);
    type.SetFormat(reinterpret_cast<const BYTE*>(&header), sizeof header);
  }
  return type;
}

CMediaType CompressedType(LONG height) {
  return VideoType(MEDIASUBTYPE_J2kCompressed, 720, height);
}

SampleSource* SampleSource::Make(const CMediaType& type, std::vector<std::vector<BYTE>> samples,
                                 std::chrono::milliseconds interval) {
  auto* source = new SampleSource(type, std::move(samples), interval);
  // A new object starts with no references; this one belongs to the caller, and releasing it
  // destroys the filter.
  source->NonDelegatingAddRef();
  return source;
}

SampleSource::SampleSource(const CMediaType& type, std::vector<std::vector<BYTE>> samples,
                           std::chrono::milliseconds interval)
    : CSource("Sample source", nullptr, kSourceClass),
      type_(type),
      samples_(std::move(samples)),
      interval_(interval) {
  HRESULT hr = S_OK;
  // The base class constructor of the stream adds it to the filter's pins, and CSource deletes its
  // pins itself, so there is no delete for it here.
  stream_ = new Stream(this, &hr);
}

IPin* SampleSource::OutputPin() {
  return stream_;
}

// Opens the gate for good, since nothing shuts it again. The flag changes under the lock so that
// FillBuffer cannot miss the wake-up between its check and its wait.
void SampleSource::Open() {
  std::lock_guard lock(gateLock_);
  open_ = true;
  gateOpened_.notify_all();
}

SampleSource::Stream::Stream(SampleSource* filter, HRESULT* hr)
    : CSourceStream("Sample source output", hr, filter, u"Output"), owner_(filter) {}

HRESULT SampleSource::Stream::GetMediaType(CMediaType* type) {
  return type->Set(owner_->type_);
}

// Buffers are sized for the largest sample, because FillBuffer copies each one whole: samples of
// 3000 and 5000 bytes give 5000. Starting at 1 keeps the size above zero when there are no
// samples.
HRESULT SampleSource::Stream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  std::size_t largest = 1;
  for (const auto& s : owner_->samples_) largest = std::max(largest, s.size());
  request->cBuffers = 2;
  request->cbBuffer = static_cast<LONG>(largest);
  ALLOCATOR_PROPERTIES actual{};
  return allocator->SetProperties(request, &actual);
}

// S_FALSE ends the stream, either on a stop request at the gate or after the last sample. next_ is
// not reset, so a later run carries on behind the last sample filled.
HRESULT SampleSource::Stream::FillBuffer(IMediaSample* sample) {
  {
    std::unique_lock lock(owner_->gateLock_);
    while (!owner_->open_) {
      if (StopRequested()) return S_FALSE;
      // Stop does not signal this condition, so the wait is cut into 20 ms steps to look for a
      // stop request in between.
      owner_->gateOpened_.wait_for(lock, std::chrono::milliseconds(20));
    }
  }
  if (next_ >= owner_->samples_.size()) return S_FALSE;
  if (next_ > 0) std::this_thread::sleep_for(owner_->interval_);
  const std::vector<BYTE>& data = owner_->samples_[next_];
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);
  std::memcpy(buffer, data.data(), data.size());
  sample->SetActualDataLength(static_cast<LONG>(data.size()));
  // Sample 2, for example, runs from 333666 to 500499. The stamps follow the index alone, whatever
  // the real interval is.
  REFERENCE_TIME start = static_cast<REFERENCE_TIME>(next_) * 166833, stop = start + 166833;
  sample->SetTime(&start, &stop);
  ++next_;
  ++owner_->delivered_;
  return S_OK;
}

RecordingSink* RecordingSink::Make(bool kernelStreaming) {
  auto* sink = new RecordingSink(kernelStreaming);
  sink->NonDelegatingAddRef();
  return sink;
}

RecordingSink::RecordingSink(bool kernelStreaming)
    : CBaseFilter("Recording sink", nullptr, &filterLock_, kSinkClass), kernelStreaming_(kernelStreaming) {
  HRESULT hr = S_OK;
  pin_ = new Input(this, &hr);
}

// The sink created its pin itself and deletes it here.
RecordingSink::~RecordingSink() {
  delete pin_;
}

CBasePin* RecordingSink::GetPin(int n) {
  return n == 0 ? pin_ : nullptr;
}
IPin* RecordingSink::InputPin() {
  return pin_;
}

std::vector<std::vector<BYTE>> RecordingSink::Samples() {
  std::lock_guard lock(lock_);
  return samples_;
}

std::vector<SampleStamp> RecordingSink::Stamps() {
  std::lock_guard lock(lock_);
  return stamps_;
}

// done runs with lock_ held, so it must use the vector it is given: calling Samples() or Stamps()
// from it would block on the same mutex.
bool RecordingSink::WaitFor(const std::function<bool(const std::vector<std::vector<BYTE>>&)>& done,
                            int timeoutMs) {
  std::unique_lock lock(lock_);
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(samples_); });
}

CMediaType RecordingSink::ConnectedType() {
  return pin_->CurrentMediaType();
}

RecordingSink::Input::Input(RecordingSink* filter, HRESULT* hr)
    : CRenderedInputPin("Recording sink input", filter, &filter->filterLock_, hr, u"Input"), owner_(filter) {}

HRESULT RecordingSink::Input::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object != nullptr && iid == IID_IKsPin && owner_->kernelStreaming_)
    return GetInterface(static_cast<IKsPin*>(this), object);
  return CRenderedInputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT RecordingSink::Input::Receive(IMediaSample* sample) {
  // Anything but S_OK from the base class, S_FALSE during a flush included, goes back upstream
  // with nothing recorded.
  HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  const LONG length = sample->GetActualDataLength();
  if (length <= 0) {
    {
      // The inner block gives the lock up before the sleep below, so a waiting test thread can go
      // on meanwhile.
      std::lock_guard lock(owner_->lock_);
      ++owner_->empty_;
      owner_->arrived_.notify_all();
    }
    // Empty samples come unpaced until a first frame is there; give the other threads room.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return S_OK;
  }
  SampleStamp stamp;
  IMediaSample2* extended = nullptr;
  // Without IMediaSample2 the sample is still recorded, and these stamp fields keep their zeros.
  if (SUCCEEDED(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&extended)))) {
    AM_SAMPLE2_PROPERTIES properties{};
    extended->GetProperties(sizeof properties, reinterpret_cast<BYTE*>(&properties));
    stamp.typeSpecificFlags = properties.dwTypeSpecificFlags;
    stamp.sampleFlags = properties.dwSampleFlags;
    stamp.streamId = properties.dwStreamId;
    stamp.start = properties.tStart;
    stamp.stop = properties.tStop;
    extended->Release();
  }
  stamp.mediaTime = sample->GetMediaTime(&stamp.mediaStart, &stamp.mediaStop) == S_OK;
  // Bytes and stamp go in under one lock, which keeps the same index valid in both vectors.
  std::lock_guard lock(owner_->lock_);
  owner_->samples_.emplace_back(data, data + length);
  owner_->stamps_.push_back(stamp);
  owner_->arrived_.notify_all();
  return S_OK;
}

}  // namespace net_testing

/*
 * Implements the two ends of a test filter graph: a source that plays prepared samples and a sink
 * that records what arrives. The source's streaming thread waits for the running state, copies the
 * next sample into an allocator buffer and counts it. The sink's pin copies each accepted sample
 * with its times and flags into a list under a mutex and wakes waiting tests. Either filter can
 * also expose a recorded property set, but only while its serveProperties flag is on.
 */
#include "Filters/Common/Testing/GraphTestFilters.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "Include/BoardProperties.h"
#include "Platform/Files/Clock.h"

namespace filters_testing {

namespace {
constexpr CLSID kSinkClass = {0x5A5F0001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr CLSID kSourceClass = {0x5A5F0002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
}  // namespace

// Answers only the raw frame format property with a large enough buffer. A refused call returns
// before anything is stored, so sets and instanceLengthOfLastSet describe accepted calls only.
HRESULT RawFormatProperties::Set(REFGUID set, DWORD id, LPVOID, DWORD instanceLength, LPVOID data,
                                 DWORD length) {
  if (set != KSPROPSETID_CodecBoard || id != KSPROPERTY_BOARD_RAWFRAMEFORMAT ||
      length < sizeof(tRawFrameFormat))
    return E_NOTIMPL;
  tRawFrameFormat value;
  std::memcpy(&value, data, sizeof value);
  sets.push_back(value);
  instanceLengthOfLastSet = static_cast<int>(instanceLength);
  return S_OK;
}

HRESULT RawFormatProperties::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD length,
                                 DWORD* returned) {
  if (set != KSPROPSETID_CodecBoard || id != KSPROPERTY_BOARD_RAWFRAMEFORMAT ||
      length < sizeof(tRawFrameFormat))
    return E_NOTIMPL;
  // A longer buffer is accepted too; just the structure's own size is written and reported back.
  std::memcpy(data, &format, sizeof format);
  if (returned) *returned = sizeof format;
  return S_OK;
}

HRESULT RecordingSink::NonDelegatingQueryInterface(REFIID iid, void** object) {
  // The flag is read on each query, so a test must set it before the other filter asks. The
  // reference handed out counts on the filter, because properties forwards AddRef and Release to
  // its owner.
  if (serveProperties && iid == IID_IKsPropertySet)
    return GetInterface(static_cast<IKsPropertySet*>(&properties), object);
  return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

HRESULT ScriptedSource::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (serveProperties && iid == IID_IKsPropertySet)
    return GetInterface(static_cast<IKsPropertySet*>(&properties), object);
  return CSource::NonDelegatingQueryInterface(iid, object);
}

RecordingSink::RecordingSink(const GUID& subtype)
    : CBaseFilter("Recording sink", nullptr, &m_filterLock, kSinkClass), m_subtype(subtype) {
  HRESULT hr = S_OK;
  // The filter owns its pin and deletes it in the destructor.
  m_pin = new Input(this, &hr);
}

RecordingSink::~RecordingSink() {
  delete m_pin;
}

RecordingSink* RecordingSink::Make(const GUID& subtype) {
  auto* sink = new RecordingSink(subtype);
  // DirectShow base objects start with a count of zero; this gives the caller the one reference it
  // must release.
  sink->NonDelegatingAddRef();
  return sink;
}

CBasePin* RecordingSink::GetPin(int n) {
  return n == 0 ? m_pin : nullptr;
}

IPin* RecordingSink::InputPin() {
  return m_pin;
}

// Returns a copy made under the lock, so a test can inspect it while further samples arrive.
std::vector<ReceivedSample> RecordingSink::Samples() {
  std::lock_guard lock(m_samplesLock);
  return m_samples;
}

bool RecordingSink::WaitForSamples(std::size_t count, int timeoutMs) {
  std::unique_lock lock(m_samplesLock);
  // The predicate is checked before waiting and after each wake-up, so samples that arrived
  // earlier count and spurious wake-ups do not end the wait.
  return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_samples.size() >= count; });
}

CMediaType RecordingSink::ConnectedType() {
  CAutoLock lock(&m_filterLock);
  return m_pin->CurrentMediaType();
}

RecordingSink::Input::Input(RecordingSink* filter, HRESULT* hr)
    : CRenderedInputPin("Recording sink input", filter, &filter->m_filterLock, hr, u"In"), m_owner(filter) {}

// Compares the subtype alone; the major type plays no part, and GUID_NULL as the wanted subtype
// lets every type through.
HRESULT RecordingSink::Input::CheckMediaType(const CMediaType* type) {
  if (m_owner->m_subtype == GUID_NULL) return S_OK;
  return *type->Subtype() == m_owner->m_subtype ? S_OK : S_FALSE;
}

HRESULT RecordingSink::Input::Receive(IMediaSample* sample) {
  // The base class decides first whether the pin may take the sample. Anything but S_OK, such as
  // S_FALSE during a flush, goes back upstream and nothing is recorded.
  HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  ReceivedSample received;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  received.arrival = now.QuadPart;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // Copied because the buffer goes back to the allocator for reuse; the actual data length is
  // used, as the buffer may be larger than its contents.
  received.data.assign(data, data + sample->GetActualDataLength());
  sample->GetTime(&received.start, &received.stop);
  received.discontinuity = sample->IsDiscontinuity() == S_OK;
  received.syncPoint = sample->IsSyncPoint() == S_OK;
  {
    // The lock covers only the append and is released before the notification, so a woken test
    // does not run straight into it.
    std::lock_guard lock(m_owner->m_samplesLock);
    m_owner->m_samples.push_back(std::move(received));
  }
  m_owner->m_arrived.notify_all();
  return S_OK;
}

ScriptedSource::ScriptedSource(const CMediaType& type, std::vector<std::vector<BYTE>> samples, bool repeat)
    : CSource("Scripted source", nullptr, kSourceClass),
      m_type(type),
      m_samples(std::move(samples)),
      m_repeat(repeat) {
  HRESULT hr = S_OK;
  // The base stream adds itself to its filter, and CSource deletes its pins, so no destructor is
  // needed here.
  m_stream = new Stream(this, &hr);
}

ScriptedSource* ScriptedSource::Make(const CMediaType& type, std::vector<std::vector<BYTE>> samples,
                                     bool repeat) {
  auto* source = new ScriptedSource(type, std::move(samples), repeat);
  source->NonDelegatingAddRef();
  return source;
}

IPin* ScriptedSource::OutputPin() {
  return m_stream;
}

// Polls the atomic counter every millisecond. The counter rises in FillBuffer, before the base
// class passes the sample downstream, so a true result does not mean that the sink already has it.
bool ScriptedSource::WaitForDelivered(int count, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (m_delivered < count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

ScriptedSource::Stream::Stream(ScriptedSource* filter, HRESULT* hr)
    : CSourceStream("Scripted stream", hr, filter, u"Out"), m_owner(filter) {}

HRESULT ScriptedSource::Stream::GetMediaType(CMediaType* type) {
  return type->Set(m_owner->m_type);
}

HRESULT ScriptedSource::Stream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  // Starts at 1 so that an empty list, or one of empty samples, does not ask for zero-byte
  // buffers. Sizes 0, 300 and 120 give 300.
  std::size_t largest = 1;
  for (const auto& s : m_owner->m_samples) largest = std::max(largest, s.size());
  request->cBuffers = 4;
  request->cbBuffer = static_cast<LONG>(largest);
  ALLOCATOR_PROPERTIES actual{};
  return allocator->SetProperties(request, &actual);
}

HRESULT ScriptedSource::Stream::FillBuffer(IMediaSample* sample) {
  // Like a live source, nothing is sent before the graph runs.
  FILTER_STATE state = State_Stopped;
  // The streaming thread already runs while the graph is paused, so the loop also watches for a
  // stop request; without that, stopping from pause would wait for it forever.
  while (!StopRequested() && SUCCEEDED(m_owner->GetState(0, &state)) && state != State_Running)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (StopRequested()) return S_FALSE;
  if (m_next >= m_owner->m_samples.size()) {
    // S_FALSE makes the base class end the stream. An empty list ends even when repeating, since
    // there is no sample 0 to return to.
    if (!m_owner->m_repeat || m_owner->m_samples.empty()) return S_FALSE;
    m_next = 0;
  }
  const auto& bytes = m_owner->m_samples[m_next];
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  sample->SetActualDataLength(static_cast<LONG>(bytes.size()));
  // Times follow from the index in 100 ns units: sample 2 runs from 333666 to 500499. When the
  // list repeats they start again at 0.
  REFERENCE_TIME start = static_cast<REFERENCE_TIME>(m_next) * 166833, stop = start + 166833;
  sample->SetTime(&start, &stop);
  ++m_next;
  ++m_owner->m_delivered;
  return S_OK;
}

}  // namespace filters_testing

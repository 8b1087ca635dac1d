/*
 * Generates, converts and records a predictable byte stream. The source's worker fills samples
 * from a running number, the transform adds one to each byte, and the renderer copies what arrives
 * into a list that the test thread can read. StreamType ties them together: the sample size it
 * stores in the media type is what the transform later uses to size its buffers.
 */
#include "TestFilters.h"

#include <cstring>

namespace dstest {

CMediaType StreamType(const GUID& subtype, ULONG sampleSize, LONG width, LONG height) {
  CMediaType type(&MEDIATYPE_Video);
  type.SetSubtype(&subtype);
  type.SetFormatType(&FORMAT_VideoInfo2);
  auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  type.SetSampleSize(sampleSize);
  return type;
}

TestSource::TestSource(const GUID& subtype, int count, LONG size)
    : CSource("Test source", nullptr, kSourceClass), m_subtype(subtype), m_count(count), m_size(size) {
  HRESULT hr = S_OK;
  new Stream(this, &hr);  // registers itself; deleted by CSource
}

// A new object starts with a count of zero, so this takes the reference that the caller later
// gives back with Release.
TestSource* TestSource::Make(const GUID& subtype, int count, LONG size) {
  auto* source = new TestSource(subtype, count, size);
  source->NonDelegatingAddRef();
  return source;
}

HRESULT TestSource::Stream::GetMediaType(CMediaType* type) {
  // The payload, when present, replaces the configured size. DecideBufferSize and FillBuffer make
  // the same choice, so the payload must not grow once the buffers have been agreed.
  LONG size = m_owner->payload.empty() ? m_owner->m_size : static_cast<LONG>(m_owner->payload.size());
  *type = StreamType(m_owner->m_subtype, static_cast<ULONG>(size), m_owner->width, m_owner->height);
  return S_OK;
}

HRESULT TestSource::Stream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (request->cBuffers == 0) request->cBuffers = 2;
  LONG size = m_owner->payload.empty() ? m_owner->m_size : static_cast<LONG>(m_owner->payload.size());
  request->cbBuffer = size;
  ALLOCATOR_PROPERTIES actual;
  HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may grant less than was asked. Failing here stops the connection before
  // FillBuffer can write past a smaller buffer.
  return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT TestSource::Stream::FillBuffer(IMediaSample* sample) {
  // S_FALSE ends the stream. With a count of 2, samples 0 and 1 go out and the third call stops.
  // m_next isn't reset, so a later run continues the numbering.
  if (m_owner->m_count >= 0 && m_next >= m_owner->m_count) return S_FALSE;
  if (m_owner->beforeSample) m_owner->beforeSample(m_next);
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  if (!m_owner->payload.empty()) {
    std::memcpy(data, m_owner->payload.data(), m_owner->payload.size());
    sample->SetActualDataLength(static_cast<LONG>(m_owner->payload.size()));
  } else {
    // Values wrap at 256: byte 60 of sample 200 is 260, stored as 4.
    for (LONG i = 0; i < m_owner->m_size; ++i) data[i] = static_cast<BYTE>(m_next + i);
    sample->SetActualDataLength(m_owner->m_size);
  }
  // Times are in units of 100 ns, so each sample lasts 40 ms and sample 3 starts at 1200000, or
  // 120 ms.
  REFERENCE_TIME start = m_next * 400000LL, stop = start + 400000LL;
  sample->SetTime(&start, &stop);
  sample->SetSyncPoint(TRUE);
  ++m_next;
  ++m_owner->delivered;
  return S_OK;
}

TestTransform::TestTransform(const CLSID& clsid, const GUID& from, const GUID& to, int dropEvery)
    : CTransformFilter("Test transform", nullptr, clsid), m_from(from), m_to(to), m_dropEvery(dropEvery) {}

// Unlike Make, this takes no reference; that is left to the class factory.
CUnknown* TestTransform::CreateAToB(LPUNKNOWN, HRESULT*) {
  return new TestTransform(kTransformClass, kSubtypeA, kSubtypeB);
}
CUnknown* TestTransform::CreateAToBSecond(LPUNKNOWN, HRESULT*) {
  return new TestTransform(kTransformClass2, kSubtypeA, kSubtypeB);
}

HRESULT TestTransform::CheckInputType(const CMediaType* in) {
  return *in->Subtype() == m_from ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TestTransform::CheckTransform(const CMediaType* in, const CMediaType* out) {
  return *in->Subtype() == m_from && *out->Subtype() == m_to ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TestTransform::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (request->cBuffers == 0) request->cBuffers = 1;
  // Transform writes one byte for each byte it reads, so the output buffer needs the input's
  // sample size. The input pin must be connected first.
  request->cbBuffer = static_cast<LONG>(m_pInput->CurrentMediaType().GetSampleSize());
  ALLOCATOR_PROPERTIES actual;
  return allocator->SetProperties(request, &actual);
}

HRESULT TestTransform::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  // One type is offered, at position 0; this success code ends the enumeration.
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = StreamType(m_to, m_pInput->CurrentMediaType().GetSampleSize());
  return S_OK;
}

HRESULT TestTransform::Transform(IMediaSample* in, IMediaSample* out) {
  ++m_seen;
  // With m_dropEvery at 3, samples 3, 6 and 9 are dropped. Testing for zero first avoids a
  // division by zero. S_FALSE tells the base class not to deliver the output.
  if (m_dropEvery > 0 && m_seen % m_dropEvery == 0) return S_FALSE;
  BYTE *src = nullptr, *dst = nullptr;
  in->GetPointer(&src);
  out->GetPointer(&dst);
  LONG n = in->GetActualDataLength();
  for (LONG i = 0; i < n; ++i) dst[i] = static_cast<BYTE>(src[i] + 1);
  out->SetActualDataLength(n);
  return S_OK;
}

TestRenderer::TestRenderer(const GUID& subtype)
    : CBaseFilter("Test renderer", nullptr, &m_filterLock, kRendererClass), m_subtype(subtype) {
  HRESULT hr = S_OK;
  m_pin = new Input(this, &hr);
}

TestRenderer::~TestRenderer() {
  // The filter owns its pin. Deleting it here, in the body, happens while m_filterLock, which the
  // pin points to, still exists.
  delete m_pin;
}

TestRenderer* TestRenderer::Make(const GUID& subtype) {
  auto* renderer = new TestRenderer(subtype);
  renderer->NonDelegatingAddRef();
  return renderer;
}

CBasePin* TestRenderer::GetPin(int n) {
  return n == 0 ? m_pin : nullptr;
}

std::vector<Received> TestRenderer::Samples() {
  std::lock_guard lock(m_samplesLock);
  return m_samples;
}

TestRenderer::Input::Input(TestRenderer* filter, HRESULT* hr)
    : CRenderedInputPin("Test renderer input", filter, &filter->m_filterLock, hr, u"In"), m_owner(filter) {}

HRESULT TestRenderer::Input::CheckMediaType(const CMediaType* type) {
  if (*type->Type() != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
  if (m_owner->m_subtype != GUID_NULL && *type->Subtype() != m_owner->m_subtype)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT TestRenderer::Input::Receive(IMediaSample* sample) {
  HRESULT hr = CBaseInputPin::Receive(sample);
  // S_FALSE is a success code too, so FAILED would let a refused sample through to the list.
  if (hr != S_OK) return hr;
  Received received;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  received.data.assign(data, data + sample->GetActualDataLength());
  REFERENCE_TIME stop;
  sample->GetTime(&received.start, &stop);
  received.discontinuity = sample->IsDiscontinuity() == S_OK;
  size_t count;
  {
    std::lock_guard lock(m_owner->m_samplesLock);
    m_owner->m_samples.push_back(std::move(received));
    count = m_owner->m_samples.size();
  }
  // Called after the lock is released, so the callback may call Samples(), which takes the same
  // non-recursive mutex. The first sample passes 1.
  if (m_owner->onSample) m_owner->onSample(static_cast<int>(count));
  return S_OK;
}

}  // namespace dstest

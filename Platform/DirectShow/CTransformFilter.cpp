/*
 * Routes the pins' connection, type and data calls to the filter, so that a derived filter has one
 * class to override. A sample enters at the input pin's Receive, gets an output buffer with its
 * times and flags, goes through Transform and leaves by the output pin, all under m_csReceive. End
 * of stream, flushes and new segments pass from the input pin through the filter to the output pin
 * as well. The output side depends on the input: it connects second, and its types are checked
 * against the input's current type.
 */
#include "Platform/DirectShow/CTransformFilter.h"

#include <new>

// Input pin.

CTransformInputPin::CTransformInputPin(LPCSTR objectName, CTransformFilter* filter, HRESULT* result,
                                       LPCWSTR pinName)
    : CBaseInputPin(objectName, filter, &filter->m_csFilter, result, pinName), m_pTransformFilter(filter) {}

HRESULT CTransformInputPin::CheckConnect(IPin* pin) {
  // The filter's hook is asked first, and its failure ends the connection attempt before the base
  // class is called.
  HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CheckConnect(pin);
}

HRESULT CTransformInputPin::BreakConnect() {
  // The hook's result is not looked at: a failing hook does not keep the base class from breaking
  // the connection.
  m_pTransformFilter->BreakConnect(PINDIR_INPUT);
  return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* receivePin) {
  HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, receivePin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CompleteConnect(receivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* type) {
  HRESULT hr = m_pTransformFilter->CheckInputType(type);
  // S_FALSE refuses the type just as an error does, and is passed on unchanged.
  if (hr != S_OK) return hr;
  // While the output is connected, a new input type must also fit the type already agreed
  // downstream.
  CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
  if (output != nullptr && output->IsConnected())
    return m_pTransformFilter->CheckTransform(type, &output->CurrentMediaType());
  return S_OK;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* type) {
  HRESULT hr = CBaseInputPin::SetMediaType(type);
  if (FAILED(hr)) return hr;
  return m_pTransformFilter->SetMediaType(PINDIR_INPUT, type);
}

HRESULT CTransformInputPin::Receive(IMediaSample* sample) {
  // Held through the transform and the delivery, so Stop, which takes the same lock, waits until
  // this sample is done.
  CAutoLock lock(&m_pTransformFilter->m_csReceive);
  HRESULT hr = CBaseInputPin::Receive(sample);
  // Any result but S_OK, S_FALSE included, keeps the sample from the filter.
  if (hr != S_OK) return hr;
  return m_pTransformFilter->Receive(sample);
}

HRESULT CTransformInputPin::EndOfStream() {
  // The same lock as in Receive keeps the end of the stream behind a sample that is still being
  // transformed.
  CAutoLock lock(&m_pTransformFilter->m_csReceive);
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  return m_pTransformFilter->EndOfStream();
}

HRESULT CTransformInputPin::BeginFlush() {
  // The filter lock is taken and not m_csReceive: a Receive blocked downstream holds that one, and
  // waiting for it here would hold back the very flush that frees it.
  CAutoLock lock(&m_pTransformFilter->m_csFilter);
  CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
  if (!IsConnected() || output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
  HRESULT hr = CBaseInputPin::BeginFlush();
  if (FAILED(hr)) return hr;
  return m_pTransformFilter->BeginFlush();
}

HRESULT CTransformInputPin::EndFlush() {
  CAutoLock lock(&m_pTransformFilter->m_csFilter);
  CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
  if (!IsConnected() || output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
  // Downstream ends its flush first and the input pin last, the reverse of BeginFlush, so that no
  // new sample gets through to a pin that is still flushing.
  HRESULT hr = m_pTransformFilter->EndFlush();
  if (FAILED(hr)) return hr;
  return CBaseInputPin::EndFlush();
}

HRESULT CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CBasePin::NewSegment(start, stop, rate);
  return m_pTransformFilter->NewSegment(start, stop, rate);
}

// Output pin.

CTransformOutputPin::CTransformOutputPin(LPCSTR objectName, CTransformFilter* filter, HRESULT* result,
                                         LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, &filter->m_csFilter, result, pinName), m_pTransformFilter(filter) {}

CTransformOutputPin::~CTransformOutputPin() {
  delete m_pPosition;
}

HRESULT CTransformOutputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IMediaSeeking || iid == IID_IMediaPosition) {
    // The lock keeps two first requests from each making a helper.
    CAutoLock lock(m_pLock);
    return CPosPassThru::QueryMadeOnce(m_pPosition, "Transform position", GetOwner(),
                                       static_cast<IPin*>(m_pTransformFilter->GetPin(0)), iid, object);
  }
  return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pin) {
  // The output types follow from the input, so the input connects first.
  if (m_pTransformFilter->m_pInput == nullptr || !m_pTransformFilter->m_pInput->IsConnected())
    return E_UNEXPECTED;
  HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pin);
  if (FAILED(hr)) return hr;
  return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CTransformOutputPin::BreakConnect() {
  m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
  return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receivePin) {
  HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, receivePin);
  if (FAILED(hr)) return hr;
  return CBaseOutputPin::CompleteConnect(receivePin);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  return m_pTransformFilter->DecideBufferSize(allocator, request);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* type) {
  CTransformInputPin* input = m_pTransformFilter->m_pInput;
  // Without an input type there is nothing to check the output type against.
  if (input == nullptr || !input->IsConnected()) return E_INVALIDARG;
  return m_pTransformFilter->CheckTransform(&input->CurrentMediaType(), type);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* type) {
  HRESULT hr = CBaseOutputPin::SetMediaType(type);
  if (FAILED(hr)) return hr;
  return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, type);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* type) {
  CTransformInputPin* input = m_pTransformFilter->m_pInput;
  if (input == nullptr || !input->IsConnected()) return E_UNEXPECTED;
  return m_pTransformFilter->GetMediaType(position, type);
}

// Filter.

CTransformFilter::CTransformFilter(LPCSTR objectName, LPUNKNOWN outer, REFCLSID clsid)
    : CBaseFilter(objectName, outer, &m_csFilter, clsid) {}

CTransformFilter::~CTransformFilter() {
  delete m_pInput;
  delete m_pOutput;
}

CBasePin* CTransformFilter::GetPin(int n) {
  // The pins are made and given up together, so m_pInput alone tells whether both exist. If the
  // output pin cannot be allocated, the input pin is deleted too and a later call tries again.
  if (m_pInput == nullptr) {
    HRESULT hr = S_OK;
    m_pInput = new (std::nothrow) CTransformInputPin("Transform input pin", this, &hr, u"XForm In");
    if (m_pInput == nullptr) return nullptr;
    m_pOutput = new (std::nothrow) CTransformOutputPin("Transform output pin", this, &hr, u"XForm Out");
    if (m_pOutput == nullptr) {
      delete m_pInput;
      m_pInput = nullptr;
      return nullptr;
    }
  }
  if (n == 0) return m_pInput;
  if (n == 1) return m_pOutput;
  return nullptr;
}

HRESULT CTransformFilter::Stop() {
  CAutoLock lock(&m_csFilter);
  if (m_State == State_Stopped) return S_OK;
  // Pause calls StartStreaming only when both pins are connected, so here just the state needs
  // resetting and StopStreaming is not called. m_pOutput needs no null test, as it exists whenever
  // m_pInput does.
  if (m_pInput == nullptr || !m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
    m_State = State_Stopped;
    m_bEOSDelivered = FALSE;
    return S_OK;
  }
  // Decommitting the input allocator first ends a Receive that waits for an upstream buffer.
  m_pInput->Inactive();
  // A Receive in progress holds this lock. Waiting for it here, after the input pin is inactive,
  // lets that sample finish before the output pin and the derived filter's streaming state are
  // shut down.
  CAutoLock receiveLock(&m_csReceive);
  m_pOutput->Inactive();
  HRESULT hr = StopStreaming();
  if (SUCCEEDED(hr)) {
    m_State = State_Stopped;
    m_bEOSDelivered = FALSE;
  }
  return hr;
}

HRESULT CTransformFilter::Pause() {
  CAutoLock lock(&m_csFilter);
  HRESULT hr = S_OK;
  // Makes the pins if nothing has asked for them yet; the branches below rely on m_pOutput being
  // set whenever m_pInput is.
  GetPin(0);
  if (m_pInput == nullptr || !m_pInput->IsConnected()) {
    // Nothing will ever arrive: tell downstream at once.
    if (m_pOutput != nullptr && m_pOutput->IsConnected() && !m_bEOSDelivered) {
      m_pOutput->DeliverEndOfStream();
      m_bEOSDelivered = TRUE;
    }
    m_State = State_Paused;
  } else if (!m_pOutput->IsConnected()) {
    // Samples would have nowhere to go, so the filter pauses without StartStreaming and without
    // the base class's Pause.
    m_State = State_Paused;
  } else {
    // Only the step from stopped starts streaming; a pause from running does not start it again.
    // It comes before the base class activates the pins, so the derived filter is ready for the
    // first sample.
    if (m_State == State_Stopped) {
      CAutoLock receiveLock(&m_csReceive);
      hr = StartStreaming();
    }
    if (SUCCEEDED(hr)) hr = CBaseFilter::Pause();
  }
  // A drop from before the pause must not mark the first sample after it as a discontinuity.
  m_bSampleSkipped = FALSE;
  m_bQualityChanged = FALSE;
  return hr;
}

// On success the caller owns the buffer and has to release it; on failure *out is left as it was.
HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* /*sample*/, IMediaSample** out) {
  // These properties belong to the sample that the input pin received last, which is why the
  // sample parameter is not needed and why the call belongs inside Receive.
  const AM_SAMPLE2_PROPERTIES& props = m_pInput->SampleProps();
  DWORD flags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
  // A sample that is no splice point and follows a dropped one asks for its buffer with both
  // flags, AM_GBF_PREVFRAMESKIPPED and AM_GBF_NOTASYNCPOINT.
  if (!(props.dwSampleFlags & AM_SAMPLE_SPLICEPOINT)) flags |= AM_GBF_NOTASYNCPOINT;
  IMediaSample* outSample = nullptr;
  REFERENCE_TIME start = props.tStart, stop = props.tStop;
  HRESULT hr =
      m_pOutput->GetDeliveryBuffer(&outSample, (props.dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &start : nullptr,
                                   (props.dwSampleFlags & AM_SAMPLE_STOPVALID) ? &stop : nullptr, flags);
  if (FAILED(hr)) return hr;
  // A time is copied only if the input marks it valid: a sample with a start but no stop passes
  // null for the stop.
  if (props.dwSampleFlags & AM_SAMPLE_TIMEVALID)
    outSample->SetTime(&start, (props.dwSampleFlags & AM_SAMPLE_STOPVALID) ? &stop : nullptr);
  outSample->SetSyncPoint((props.dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0);
  outSample->SetPreroll((props.dwSampleFlags & AM_SAMPLE_PREROLL) != 0);
  // A dropped predecessor makes this sample a discontinuity.
  outSample->SetDiscontinuity((props.dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0 || m_bSampleSkipped);
  *out = outSample;
  return S_OK;
}

HRESULT CTransformFilter::Receive(IMediaSample* sample) {
  IMediaSample* out = nullptr;
  HRESULT hr = InitializeOutputSample(sample, &out);
  if (FAILED(hr)) return hr;
  hr = Transform(sample, out);
  if (hr == S_OK) {
    hr = m_pOutput->Deliver(out);
    // Cleared whatever Deliver returned, as the discontinuity mark has gone out with this sample.
    m_bSampleSkipped = FALSE;
  } else if (hr == S_FALSE) {
    m_bSampleSkipped = TRUE;
    // The drop is a matter between Transform and this method. Upstream must see S_OK, since a
    // source may stop pushing on any other result, as CSourceStream does.
    hr = S_OK;
  }
  // Gives back the reference from InitializeOutputSample, whether the sample was delivered,
  // dropped or failed.
  out->Release();
  return hr;
}

HRESULT CTransformFilter::EndOfStream() {
  // With no output connection the end of the stream has nowhere to go, which is no error.
  if (m_pOutput == nullptr || !m_pOutput->IsConnected()) return S_OK;
  return m_pOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush() {
  // No connection test here or in EndFlush: the input pin tests the output pin before it calls
  // either.
  return m_pOutput->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush() {
  return m_pOutput->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (m_pOutput == nullptr || !m_pOutput->IsConnected()) return S_OK;
  return m_pOutput->DeliverNewSegment(start, stop, rate);
}

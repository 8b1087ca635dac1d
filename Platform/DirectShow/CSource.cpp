/*
 * Keeps the list of output pins under the filter's state lock and runs a worker thread for each
 * active, connected pin. Active clears m_bStop and starts the thread, which loops over
 * GetDeliveryBuffer, FillBuffer and Deliver, then waits for the stop if the stream ended by
 * itself. Inactive sets the flag under m_workerLock, wakes the thread, deactivates the base pin
 * and joins, in that order. A pin enters the list in its constructor and leaves it in its
 * destructor.
 */
#include "Platform/DirectShow/CSource.h"

#include <algorithm>
#include <chrono>

// Filter.

CSource::CSource(LPCSTR objectName, LPUNKNOWN outer, REFCLSID clsid, HRESULT* result)
    : CBaseFilter(objectName, outer, &m_cStateLock, clsid, result) {}

CSource::~CSource() {
  while (!m_paStreams.empty()) delete m_paStreams.back();  // each removes itself
}

int CSource::GetPinCount() {
  CAutoLock lock(&m_cStateLock);
  return static_cast<int>(m_paStreams.size());
}

CBasePin* CSource::GetPin(int n) {
  CAutoLock lock(&m_cStateLock);
  if (n < 0 || n >= static_cast<int>(m_paStreams.size())) return nullptr;
  return m_paStreams[static_cast<size_t>(n)];
}

HRESULT CSource::AddPin(CSourceStream* pin) {
  CAutoLock lock(&m_cStateLock);
  m_paStreams.push_back(pin);
  return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* pin) {
  CAutoLock lock(&m_cStateLock);
  auto found = std::find(m_paStreams.begin(), m_paStreams.end(), pin);
  // A pin that is not in the list is no failure: S_FALSE still passes SUCCEEDED.
  if (found == m_paStreams.end()) return S_FALSE;
  m_paStreams.erase(found);
  return S_OK;
}

int CSource::FindPinNumber(IPin* pin) {
  CAutoLock lock(&m_cStateLock);
  for (size_t i = 0; i < m_paStreams.size(); ++i)
    if (static_cast<IPin*>(m_paStreams[i]) == pin) return static_cast<int>(i);
  return -1;
}

// Pin.

CSourceStream::CSourceStream(LPCSTR objectName, HRESULT* result, CSource* filter, LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, filter->pStateLock(), result, pinName), m_pFilter(filter) {
  HRESULT hr = filter->AddPin(this);
  // Written on failure only, so an error that the base constructor reported is not replaced by
  // S_OK.
  if (result != nullptr && FAILED(hr)) *result = hr;
}

CSourceStream::~CSourceStream() {
  {
    std::lock_guard lock(m_workerLock);
    m_bStop = true;
  }
  m_workerWake.notify_all();
  // Must come before the join: a worker blocked in a wait for a buffer would not get to look at
  // m_bStop.
  if (m_pAllocator != nullptr) m_pAllocator->Decommit();
  JoinWorker();
  m_pFilter->RemovePin(this);
}

HRESULT CSourceStream::GetMediaType(CMediaType* /*type*/) {
  return E_UNEXPECTED;
}

HRESULT CSourceStream::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return GetMediaType(type);
}

// The default GetMediaType(type) fails, so every type is refused until a derived pin overrides
// that method or this one.
HRESULT CSourceStream::CheckMediaType(const CMediaType* type) {
  CMediaType mine;
  if (FAILED(GetMediaType(&mine))) return E_FAIL;
  return mine == *type ? S_OK : E_FAIL;
}

bool CSourceStream::StopRequested() {
  std::lock_guard lock(m_workerLock);
  return m_bStop;
}

void CSourceStream::JoinWorker() {
  if (!m_worker.joinable()) return;
  // A thread that joins itself would get a std::system_error.
  if (m_worker.get_id() == std::this_thread::get_id()) {
    // Stopped from its own thread: it leaves its loop on return; whoever activates or deletes the pin next
    // collects it.
    return;
  }
  m_worker.join();
}

HRESULT CSourceStream::Active() {
  CAutoLock lock(m_pFilter->pStateLock());
  if (m_pFilter->IsActive()) return S_FALSE;
  if (!IsConnected()) return S_OK;
  // A worker that was stopped from its own thread ends by itself.
  if (m_worker.joinable()) {
    // The old worker cannot wait for its own end, and assigning a new thread over a joinable one
    // would call std::terminate.
    if (m_worker.get_id() == std::this_thread::get_id()) return VFW_E_WRONG_STATE;
    // The old worker must be gone before m_bStop is cleared below, or it could miss its stop and
    // go on pushing.
    m_worker.join();
  }
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  {
    std::lock_guard workerLock(m_workerLock);
    m_bStop = false;
  }
  try {
    m_worker = std::thread(&CSourceStream::ThreadProc, this);
  } catch (const std::system_error&) {
    // No worker exists now, so the base class activation is undone.
    CBaseOutputPin::Inactive();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CSourceStream::Inactive() {
  CAutoLock lock(m_pFilter->pStateLock());
  if (!IsConnected()) return S_OK;
  {
    std::lock_guard workerLock(m_workerLock);
    m_bStop = true;
  }
  m_workerWake.notify_all();
  // Decommitting ends a wait for a buffer; then the worker sees the request between samples.
  HRESULT hr = CBaseOutputPin::Inactive();
  JoinWorker();
  return hr;
}

void CSourceStream::ThreadProc() {
  // A failed OnThreadCreate skips both the loop and the wait; OnThreadDestroy is called either
  // way.
  if (SUCCEEDED(OnThreadCreate())) {
    OnThreadStartPlay();
    DoBufferProcessingLoop();
    // The stream has ended or was stopped; wait for the stop before leaving.
    std::unique_lock lock(m_workerLock);
    // The predicate is tested before sleeping, so a stop requested earlier is not missed.
    m_workerWake.wait(lock, [this] { return m_bStop; });
  }
  OnThreadDestroy();
}

HRESULT CSourceStream::DoBufferProcessingLoop() {
  while (!StopRequested()) {
    IMediaSample* sample = nullptr;
    HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) {
      // Decommitted, or not yet committed again: wait a moment for the stop request.
      std::unique_lock lock(m_workerLock);
      // The pause keeps a failing GetDeliveryBuffer from spinning; a stop request cuts it short.
      m_workerWake.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_bStop; });
      continue;
    }
    hr = FillBuffer(sample);
    if (hr == S_OK) {
      hr = Deliver(sample);
      sample->Release();
      // Downstream refused or stopped taking samples: stop pushing.
      if (hr != S_OK) return S_OK;
    } else if (hr == S_FALSE) {
      sample->Release();
      DeliverEndOfStream();
      return S_OK;
    } else {
      sample->Release();
      DeliverEndOfStream();
      m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
      return hr;
    }
  }
  return S_OK;
}

#include "Filters/Nasprel/CNetStreamSender.h"

#include <new>

#include "Platform/DirectShow/ClassFactoryTemplates.h"
#include "Platform/DirectShow/MediaType.h"

CNetStreamRenderFilter::CNetStreamRenderFilter(CNetStreamSender* sender, LPUNKNOWN owner, CCritSec* lock,
                                               HRESULT* result)
    : CBaseFilter("NRW Net Stream Render", owner, lock, CLSID_NetStreamSender, result), m_pSender(sender) {
  // The sockets library, for the filter's lifetime.
  AfxSocketInit();
}

CBasePin* CNetStreamRenderFilter::GetPin(int n) {
  return n == 0 ? m_pSender->m_pPin : nullptr;
}

HRESULT CNetStreamRenderFilter::Run(REFERENCE_TIME start) {
  CAutoLock lock(&m_pSender->m_filterLock);
  m_pSender->m_pPin->StartServer();
  m_pSender->m_options.running = 1;
  return CBaseFilter::Run(start);
}

HRESULT CNetStreamRenderFilter::Pause() {
  CAutoLock lock(&m_pSender->m_filterLock);
  // The server thread is left as it is: pausing a running graph keeps its receivers connected, and
  // pausing a stopped one does not start the server.
  return CBaseFilter::Pause();
}

HRESULT CNetStreamRenderFilter::Stop() {
  CAutoLock lock(&m_pSender->m_filterLock);
  m_pSender->m_pPin->StopServer();
  m_pSender->m_options.running = 0;
  return CBaseFilter::Stop();
}

CUnknown* CNetStreamSender::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  return CreateCheckedInstance<CNetStreamSender>(outer, result);
}

CNetStreamSender::CNetStreamSender(LPUNKNOWN outer, HRESULT* result)
    : CUnknown("NRW Net Stream Render", outer, result) {
  HRESULT hr = S_OK;
  // With GetOwner() as its owner the filter has no COM identity of its own: its references are
  // counted on the outermost object.
  m_pFilter = new (std::nothrow) CNetStreamRenderFilter(this, GetOwner(), &m_filterLock, &hr);
  if (m_pFilter != nullptr)
    m_pPin = new (std::nothrow) CNetStreamInputPin(m_pFilter, &m_filterLock, &m_receiveLock, &hr);
  // The pin needs the filter, so it is not attempted without one; either null ends as out of
  // memory.
  if (m_pFilter == nullptr || m_pPin == nullptr) hr = E_OUTOFMEMORY;
  if (result && FAILED(hr)) *result = hr;
}

CNetStreamSender::~CNetStreamSender() {
  // The pin goes first because it was built on the filter, and its destructor still has to stop
  // the server thread and take m_receiveLock.
  delete m_pPin;
  delete m_pFilter;
  delete m_pPosition;
}

HRESULT CNetStreamSender::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_INetStreamSettings) return GetInterface(static_cast<INetStreamSettings*>(this), object);
  if (iid == IID_IStreamStatistics) return GetInterface(static_cast<IStreamStatistics*>(this), object);
  if (iid == IID_ISpecifyPropertyPages)
    return GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
  if (iid == IID_IMediaPosition || iid == IID_IMediaSeeking) {
    // Keeps two simultaneous first requests from each making a pass-through.
    CAutoLock lock(&m_filterLock);
    return CPosPassThru::QueryMadeOnce(m_pPosition, "Net stream pass-through", GetOwner(), m_pPin, iid,
                                       object);
  }
  // The non-delegating query is essential here: the filter's ordinary QueryInterface goes to the
  // owner, which would come back to this method without end.
  if (iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist)
    return m_pFilter->NonDelegatingQueryInterface(iid, object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CNetStreamSender::GetPacketSize(int* size) {
  *size = m_pPin->PacketSize();
  return S_OK;
}
HRESULT CNetStreamSender::SetPacketSize(int size) {
  m_pPin->SetPacketSize(size);
  return S_OK;
}
HRESULT CNetStreamSender::GetFrameCount(DWORD* count) {
  *count = m_pPin->SamplesCounted();
  return S_OK;
}
HRESULT CNetStreamSender::GetByteCount(DWORD* count) {
  *count = m_pPin->BytesCounted();
  return S_OK;
}

HRESULT CNetStreamSender::GetPages(CAUUID* pages) {
  return GetOnePage(pages, CLSID_NetSettingsPage);
}

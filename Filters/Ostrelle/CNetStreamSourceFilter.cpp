/*
 * Exposes the network source to a graph and to applications, leaving the network work to its
 * single output pin. Load stores the name and has the pin connect to the host derived from it; the
 * settings and statistics calls read or write values that the pin or this filter keeps. The stored
 * media type is shared with the pin, which fills it during Load and reads it when a connection is
 * negotiated, under the state lock.
 */
#include "Filters/Ostrelle/CNetStreamSourceFilter.h"

#include <new>

#include "Filters/Common/FilterMessageBox.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/StreamFilterSetup.h"
#include "Filters/Ostrelle/NetHostName.h"
#include "Platform/Com/OleString.h"
#include "Platform/DirectShow/ClassFactoryTemplates.h"
#include "Platform/DirectShow/MediaType.h"

CUnknown* CNetStreamSourceFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  return CreateCheckedInstance<CNetStreamSourceFilter>(outer, result);
}

CNetStreamSourceFilter::CNetStreamSourceFilter(LPUNKNOWN outer, HRESULT* result)
    : CSource("NRW Net Stream Source", outer, CLSID_NetStreamSource, result) {
  HRESULT hr = S_OK;
  m_pPin = new (std::nothrow) CNetStreamOutputPin(&hr, this);
  if (m_pPin == nullptr) hr = E_OUTOFMEMORY;
  // Written only on failure, so a result already set by the base class is not replaced by success.
  if (result && FAILED(hr)) *result = hr;
}

CNetStreamSourceFilter::~CNetStreamSourceFilter() = default;

HRESULT CNetStreamSourceFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Each cast selects the base whose vtable matches the requested interface; passing a plain this
  // pointer would hand out the wrong one.
  if (iid == IID_IFileSourceFilter) return GetInterface(static_cast<IFileSourceFilter*>(this), object);
  if (iid == IID_IStreamSourceControl) return GetInterface(static_cast<IStreamSourceControl*>(this), object);
  if (iid == IID_INetReceiveSettings) return GetInterface(static_cast<INetReceiveSettings*>(this), object);
  if (iid == IID_IStreamStatistics) return GetInterface(static_cast<IStreamStatistics*>(this), object);
  return CSource::NonDelegatingQueryInterface(iid, object);
}

HRESULT CNetStreamSourceFilter::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*) {
  if (fileName == nullptr) return E_POINTER;
  const std::u16string_view name(fileName, com::OleLength(fileName));
  {
    // The state lock covers only the name and is released before Connect, which takes the pin lock
    // first and this lock inside it. The name is kept even if the connection fails.
    CAutoLock lock(pStateLock());
    m_name = name;
  }
  return m_pPin->Connect(HostNameFromLoadName(name));
}

HRESULT CNetStreamSourceFilter::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) {
  if (fileName == nullptr) return E_POINTER;
  // Keeps Load from changing the name or the type during the copy. The returned string belongs to
  // the caller, who frees it with CoTaskMemFree.
  CAutoLock lock(pStateLock());
  *fileName = com::CoTaskMemString(m_name);
  if (*fileName == nullptr) return E_OUTOFMEMORY;
  if (type != nullptr) return CopyMediaType(type, &m_mediaType);
  return S_OK;
}

HRESULT CNetStreamSourceFilter::GetTimeScale(int* scale) {
  *scale = m_timeScale;
  return S_OK;
}

HRESULT CNetStreamSourceFilter::SetTimeScale(int scale) {
  // FillBuffer reads the scale for each sample, so a change takes effect from the next one.
  m_timeScale = scale;
  return S_OK;
}

HRESULT CNetStreamSourceFilter::GetVideoMode(int* mode) {
  *mode = m_pPin->VideoMode();
  return S_OK;
}

HRESULT CNetStreamSourceFilter::GetFileKind(int* kind) {
  *kind = kFileKindStream;
  return S_OK;
}

HRESULT CNetStreamSourceFilter::GetPacketSize(int* size) {
  *size = m_pPin->PacketSize();
  return S_OK;
}

HRESULT CNetStreamSourceFilter::SetPacketSize(int size) {
  // Used when Load builds the intake, so it has to be set before Load to affect that connection.
  m_pPin->SetPacketSize(size);
  return S_OK;
}

HRESULT CNetStreamSourceFilter::GetFrameCount(DWORD* count) {
  *count = m_pPin->FramesDelivered();
  return S_OK;
}

HRESULT CNetStreamSourceFilter::GetByteCount(DWORD* count) {
  *count = m_pPin->BytesDelivered();
  return S_OK;
}

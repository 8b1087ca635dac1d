/*
 * Carries out a pin's side of a connection and keeps its peer, media type and segment. Connect
 * runs on the starting pin: AgreeMediaType chooses a source of types, TryMediaTypes filters them,
 * and AttemptConnection calls ReceiveConnection on the other pin. Both ends go through
 * CheckConnect, CheckMediaType, SetMediaType and CompleteConnect in that order, and a failure runs
 * BreakConnect so that a derived pin can release what it took. Connecting and disconnecting need a
 * stopped filter and hold m_pLock.
 */
#include "Platform/DirectShow/CBasePin.h"

#include <cstring>

#include "Platform/DirectShow/Enumerators.h"
#include "Platform/DirectShow/WideText.h"

CBasePin::CBasePin(LPCSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName,
                   PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr, result),
      m_pLock(lock),
      m_pFilter(filter),
      m_dir(direction),
      m_pName(pinName != nullptr ? pinName : u"") {}

CBasePin::~CBasePin() {
  if (m_Connected != nullptr) m_Connected->Release();
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IPin) return GetInterface(static_cast<IPin*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

ULONG CBasePin::NonDelegatingAddRef() {
  // A reference on a pin keeps the whole filter alive, and the pin is not deleted by a count of
  // its own. Two connected pins of this class therefore hold each other's filters until they are
  // disconnected.
  return m_pFilter->GetOwner()->AddRef();
}
ULONG CBasePin::NonDelegatingRelease() {
  return m_pFilter->GetOwner()->Release();
}

HRESULT CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (receivePin == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  CMediaType wanted;  // no type: every field is a wildcard
  if (type != nullptr) wanted = *type;
  return AgreeMediaType(receivePin, &wanted);
}

HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* type) {
  // A fully specified type gets one attempt as it stands, and neither side's types are enumerated.
  if (!type->IsPartiallySpecified()) return AttemptConnection(receivePin, type);
  HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
  // The receiving pin's preferences first, then ours.
  for (int side = 0; side < 2; ++side) {
    IEnumMediaTypes* types = nullptr;
    HRESULT hr = side == 0 ? receivePin->EnumMediaTypes(&types) : EnumMediaTypes(&types);
    if (FAILED(hr) || types == nullptr) continue;
    hr = TryMediaTypes(receivePin, type, types);
    types->Release();
    if (SUCCEEDED(hr)) return S_OK;
    // These three codes say little about the cause, so they do not replace the default or a more
    // telling code from the other side.
    if (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED) failure = hr;
  }
  return failure;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types) {
  HRESULT failure = S_OK;
  for (;;) {
    AM_MEDIA_TYPE* candidate = nullptr;
    ULONG fetched = 0;
    if (types->Next(1, &candidate, &fetched) != S_OK || fetched != 1) break;
    CMediaType mt(*candidate);
    // The copy in mt lets the candidate be freed at once, so the exits below have nothing to clean
    // up.
    DeleteMediaType(candidate);
    if (!mt.MatchesPartial(partial)) continue;
    HRESULT hr = AttemptConnection(receivePin, &mt);
    if (SUCCEEDED(hr)) return hr;
    // The first failure is kept until a code other than VFW_E_TYPE_NOT_ACCEPTED replaces it: not
    // accepted, out of memory, not accepted ends as out of memory.
    if (failure == S_OK || hr != VFW_E_TYPE_NOT_ACCEPTED) failure = hr;
  }
  return failure == S_OK ? VFW_E_NO_ACCEPTABLE_TYPES : failure;
}

HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
  HRESULT hr = CheckConnect(receivePin);
  if (FAILED(hr)) {
    // CheckConnect of a derived pin may already have taken an interface, as CBaseOutputPin's does,
    // so cleanup is needed even before a connection exists.
    BreakConnect();
    return hr;
  }
  hr = CheckMediaType(type);
  if (hr == S_OK) {
    m_Connected = receivePin;
    m_Connected->AddRef();
    hr = SetMediaType(type);
    if (SUCCEEDED(hr)) {
      hr = receivePin->ReceiveConnection(this, type);
      if (SUCCEEDED(hr)) {
        hr = CompleteConnect(receivePin);
        if (SUCCEEDED(hr)) return hr;
        // The peer has completed its half by now and must be told to drop it; this pin's half is
        // undone below.
        receivePin->Disconnect();
      }
    }
  } else if (SUCCEEDED(hr)) {
    // S_FALSE refuses the type but counts as success, so it is turned into an error before the
    // caller sees it.
    hr = VFW_E_TYPE_NOT_ACCEPTED;
  }
  if (m_Connected != nullptr) {
    m_Connected->Release();
    m_Connected = nullptr;
  }
  BreakConnect();
  return hr;
}

HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (connector == nullptr || type == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  CMediaType mt(*type);
  hr = CheckMediaType(&mt);
  if (hr != S_OK) {
    BreakConnect();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  }
  m_Connected = connector;
  m_Connected->AddRef();
  hr = SetMediaType(&mt);
  if (SUCCEEDED(hr)) {
    hr = CompleteConnect(connector);
    if (SUCCEEDED(hr)) return S_OK;
  }
  m_Connected->Release();
  m_Connected = nullptr;
  BreakConnect();
  return hr;
}

HRESULT CBasePin::Disconnect() {
  CAutoLock lock(m_pLock);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  return DisconnectInternal();
}

HRESULT CBasePin::DisconnectInternal() {
  if (m_Connected == nullptr) return S_FALSE;
  // BreakConnect runs while m_Connected is still set, and its failure leaves the connection in
  // place.
  HRESULT hr = BreakConnect();
  if (FAILED(hr)) return hr;
  m_Connected->Release();
  m_Connected = nullptr;
  return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  *pin = m_Connected;
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected == nullptr) {
    // A zeroed type has no format block, so a caller that frees it regardless does no harm.
    std::memset(type, 0, sizeof(AM_MEDIA_TYPE));
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (info == nullptr) return E_POINTER;
  info->pFilter = m_pFilter;
  // The caller receives this reference with info->pFilter and must release it.
  m_pFilter->AddRef();
  info->dir = m_dir;
  dshow::CopyWide(info->achName, MAX_PIN_NAME, m_pName.c_str());
  return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (direction == nullptr) return E_POINTER;
  *direction = m_dir;
  return S_OK;
}

HRESULT CBasePin::QueryId(LPWSTR* id) {
  if (id == nullptr) return E_POINTER;
  *id = dshow::TaskWideCopy(m_pName.c_str());
  return *id != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  CMediaType mt(*type);
  HRESULT hr = CheckMediaType(&mt);
  // Errors from CheckMediaType also become S_FALSE, so a type gets a plain yes or no.
  return hr == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (types == nullptr) return E_POINTER;
  return CEnumMediaTypes::Create(this, types);
}

HRESULT CBasePin::QueryInternalConnections(IPin** /*pins*/, ULONG* /*count*/) {
  return E_NOTIMPL;
}

HRESULT CBasePin::EndOfStream() {
  return S_OK;
}

HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  m_tStart = start;
  m_tStop = stop;
  m_dRate = rate;
  return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* type) {
  return m_mt.Set(*type);
}

HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION other;
  HRESULT hr = pin->QueryDirection(&other);
  if (FAILED(hr)) return hr;
  return other == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() {
  return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin* /*receivePin*/) {
  return S_OK;
}

HRESULT CBasePin::GetMediaType(int position, CMediaType* /*type*/) {
  // A derived pin that keeps this version offers no types, so a partial type can then be completed
  // only from the other pin's list.
  return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

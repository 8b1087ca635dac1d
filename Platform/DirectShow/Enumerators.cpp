#include "Platform/DirectShow/Enumerators.h"

#include <new>

#include "Platform/DirectShow/CBasePin.h"

CEnumPins::CEnumPins(CBaseFilter* filter, std::vector<IPin*> pins, size_t position)
    : Object(1), m_pFilter(filter), m_pins(std::move(pins)), m_position(position) {
  m_pFilter->AddRef();
}

CEnumPins::~CEnumPins() {
  m_pFilter->Release();
}

HRESULT CEnumPins::Create(CBaseFilter* filter, IEnumPins** pins) {
  std::vector<IPin*> list;
  {
    // The state lock keeps the count and the pins consistent while they are copied. Pins added
    // later do not appear in this enumerator.
    CAutoLock lock(filter->pStateLock());
    for (int i = 0; i < filter->GetPinCount(); ++i)
      if (CBasePin* pin = filter->GetPin(i)) list.push_back(pin);
  }
  *pins = new (std::nothrow) CEnumPins(filter, std::move(list), 0);
  return *pins != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
  if (pins == nullptr) return E_POINTER;
  // Only a request for one item may omit fetched, since S_OK or S_FALSE then already tells how
  // many came back.
  if (fetched == nullptr && count > 1) return E_INVALIDARG;
  ULONG n = 0;
  // With 3 pins and the position at 2, Next(2) delivers one pin, sets fetched to 1 and returns
  // S_FALSE. A count of 0 gives S_OK.
  while (n < count && m_position < m_pins.size()) {
    pins[n] = m_pins[m_position++];
    // The stored pointers are uncounted, so each pin handed out needs a reference of its own,
    // which the caller releases.
    pins[n]->AddRef();
    ++n;
  }
  if (fetched != nullptr) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}

HRESULT CEnumPins::Skip(ULONG count) {
  // The position never exceeds the size, so this subtraction cannot wrap. With 3 pins at position
  // 1, Skip(5) finds 2 left, moves to 3 and returns S_FALSE.
  if (m_pins.size() - m_position < count) {
    m_position = m_pins.size();
    return S_FALSE;
  }
  m_position += count;
  return S_OK;
}

HRESULT CEnumPins::Reset() {
  // Rewinds over the same copied list without rereading the filter.
  m_position = 0;
  return S_OK;
}

// The copy takes the same list and position, then moves independently.
HRESULT CEnumPins::Clone(IEnumPins** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = new (std::nothrow) CEnumPins(m_pFilter, m_pins, m_position);
  return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, int position) : Object(1), m_pPin(pin), m_position(position) {
  m_pPin->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() {
  m_pPin->Release();
}

HRESULT CEnumMediaTypes::Create(CBasePin* pin, IEnumMediaTypes** types) {
  *types = new (std::nothrow) CEnumMediaTypes(pin, 0);
  return *types != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
  if (types == nullptr) return E_POINTER;
  if (fetched == nullptr && count > 1) return E_INVALIDARG;
  ULONG n = 0;
  while (n < count) {
    CMediaType mt;
    // Any result but S_OK ends the list, other success codes included.
    if (m_pPin->GetMediaType(m_position, &mt) != S_OK) break;
    ++m_position;
    // The caller gets a separately allocated record, because mt is destroyed at the end of each
    // turn.
    types[n] = CreateMediaType(&mt);
    if (types[n] == nullptr) break;
    ++n;
  }
  if (fetched != nullptr) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}

// The number of types is unknown, so each position is probed. With 2 types, Skip(5) from the start
// stops at position 2 and returns S_FALSE.
HRESULT CEnumMediaTypes::Skip(ULONG count) {
  while (count > 0) {
    CMediaType mt;
    if (m_pPin->GetMediaType(m_position, &mt) != S_OK) return S_FALSE;
    ++m_position;
    --count;
  }
  return S_OK;
}

HRESULT CEnumMediaTypes::Reset() {
  // The pin is asked again from position 0, so the types may differ from the first pass.
  m_position = 0;
  return S_OK;
}

HRESULT CEnumMediaTypes::Clone(IEnumMediaTypes** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = new (std::nothrow) CEnumMediaTypes(m_pPin, m_position);
  return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
}

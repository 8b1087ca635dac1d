#include "Platform/DirectShow/CSystemClock.h"

#include <chrono>
#include <new>

CSystemClock::CSystemClock(LPCSTR objectName, LPUNKNOWN outer, HRESULT* result)
    : CUnknown(objectName, outer, result) {}

HRESULT CSystemClock::Create(IReferenceClock** clock) {
  if (clock == nullptr) return E_POINTER;
  auto* created = new (std::nothrow) CSystemClock("System clock", nullptr, nullptr);
  if (created == nullptr) return E_OUTOFMEMORY;
  return created->NonDelegatingQueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(clock));
}

HRESULT CSystemClock::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IReferenceClock) return GetInterface(static_cast<IReferenceClock*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CSystemClock::GetTime(REFERENCE_TIME* time) {
  if (time == nullptr) return E_POINTER;
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  *time = std::chrono::duration_cast<std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>>(now).count();
  return S_OK;
}

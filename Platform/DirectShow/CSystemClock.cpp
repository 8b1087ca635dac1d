/*
 * Serves IReferenceClock from the performance counter. Create makes an object whose reference
 * count is 0 and lets the interface query take the first reference, which then belongs to the
 * caller.
 */
#include "Platform/DirectShow/CSystemClock.h"

#include <new>

#include "Platform/Files/Clock.h"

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
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  // 100 ns units, without overflow for any realistic counter value.
  LONGLONG seconds = count.QuadPart / frequency.QuadPart;
  // Whole seconds and the remainder are scaled apart. With a frequency of 3,000,000 and a count of
  // 7,500,000, seconds is 2 and rest is 1,500,000, which gives 20,000,000 + 5,000,000 = 25,000,000
  // units, or 2.5 s.
  LONGLONG rest = count.QuadPart % frequency.QuadPart;
  *time = seconds * 10000000 + rest * 10000000 / frequency.QuadPart;
  return S_OK;
}

#pragma once
// The graph's reference clock: the performance counter (QueryPerformanceCounter) in 100 ns units.

#include "Platform/DirectShow/CUnknown.h"
#include "Platform/DirectShow/FilterInterfaces.h"

class CSystemClock : public CUnknown, public IReferenceClock {
 public:
  CSystemClock(LPCSTR objectName, LPUNKNOWN outer, HRESULT* result);
  static HRESULT Create(IReferenceClock** clock);

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
  // Never goes backwards.
  HRESULT GetTime(REFERENCE_TIME* time) override;
};

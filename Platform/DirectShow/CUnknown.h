#pragma once
// The reference-counted object base of the filter classes, with the non-delegating IUnknown that makes an
// object usable on its own or aggregated into an outer object.

#include "Platform/Com/Aggregation.h"

using com::INonDelegatingUnknown;

class CUnknown : public com::AggregatableUnknown {
 public:
  // `outer` is the controlling object when aggregated; null makes the object its own owner. The name is a
  // debugging aid only.
  CUnknown(LPCSTR objectName, LPUNKNOWN outer, HRESULT* /*result*/ = nullptr)
      : AggregatableUnknown(outer), m_pName(objectName) {}

  LPCSTR Name() const { return m_pName; }

 private:
  LPCSTR m_pName;
};

// Hands out `unknown` (already cast to the interface asked for) with one reference.
inline HRESULT GetInterface(LPUNKNOWN unknown, void** object) {
  return com::AggregatableUnknown::GetInterface(unknown, object);
}

// The three IUnknown methods of an interface part, forwarded to the owner.
#define DECLARE_IUNKNOWN ZTC_DELEGATING_IUNKNOWN

/*
 * Keeps the reference count and answers for the object's own IUnknown, whether it stands alone or
 * is aggregated. The count starts at 0, so the creator must take a reference before anything
 * releases one.
 */
#include "Platform/DirectShow/CUnknown.h"

CUnknown::CUnknown(LPCSTR objectName, LPUNKNOWN outer, HRESULT* /*result*/)
    : m_pName(objectName), m_pUnknown(outer != nullptr ? outer : &m_inner) {}

CUnknown::~CUnknown() = default;

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Gives out the inner IUnknown, not the owner's: an aggregating outer object needs it to hold
  // this object without calling back into itself.
  if (iid == IID_IUnknown) return GetInterface(&m_inner, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() {
  return static_cast<ULONG>(++m_cRef);
}

ULONG CUnknown::NonDelegatingRelease() {
  LONG count = --m_cRef;
  if (count == 0) {
    // Guard against a release in the destructor of a derived class ending up here again.
    m_cRef = 1;
    // With the count at 1, a paired AddRef and Release during destruction goes 1, 2, 1 and does
    // not reach 0.
    delete this;
    return 0;
  }
  return static_cast<ULONG>(count);
}

HRESULT GetInterface(LPUNKNOWN unknown, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = unknown;
  unknown->AddRef();
  return S_OK;
}

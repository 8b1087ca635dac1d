#pragma once
// The classes of the media graph layer that CoCreateInstance finds in every process that loads it: the
// filter graph manager and the video mixing renderers 7 and 9.

#include "Platform/Com/ClassFactory.h"
#include "Platform/DirectShow/CUnknown.h"
#include "Platform/DirectShow/FilterSetup.h"

namespace dshow {

// A creation function for CoRegisterClassObject (com::RegisterBuiltInClass) over a CUnknown creation
// function.
template <LPFNNewCOMObject Create>
HRESULT CreateBuiltIn(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  HRESULT hr = S_OK;
  CUnknown* created = Create(outer, &hr);
  if (created == nullptr) return FAILED(hr) ? hr : E_OUTOFMEMORY;
  if (FAILED(hr)) {
    delete created;
    return hr;
  }
  created->NonDelegatingAddRef();
  hr = created->NonDelegatingQueryInterface(iid, object);
  created->NonDelegatingRelease();
  return hr;
}

// Registered when the library loads; also callable again (after a test revoked them).
void RegisterBuiltInClasses();

}  // namespace dshow

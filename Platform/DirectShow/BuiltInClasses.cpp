#include "Platform/DirectShow/BuiltInClasses.h"

#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/CFilterGraph.h"
#include "Platform/DirectShow/CUnknown.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/DirectShow/VideoMixingRenderer.h"

namespace dshow {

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

void RegisterBuiltInClasses() {
  com::RegisterBuiltInClass(CLSID_FilterGraph, CreateBuiltIn<CFilterGraph::CreateInstance>);
  com::RegisterBuiltInClass(CLSID_VideoMixingRenderer, CreateBuiltIn<CVideoMixingRenderer::CreateVmr7>);
  com::RegisterBuiltInClass(CLSID_VideoMixingRenderer9, CreateBuiltIn<CVideoMixingRenderer::CreateVmr9>);
}

namespace {
struct RegisterAtLoad {
  RegisterAtLoad() { RegisterBuiltInClasses(); }
} registerAtLoad;
}  // namespace

}  // namespace dshow

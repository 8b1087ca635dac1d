/*
 * Makes the filter graph and both video renderers creatable by class id without a registry entry,
 * as soon as the library is loaded.
 */
#include "Platform/DirectShow/BuiltInClasses.h"

#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/CFilterGraph.h"
#include "Platform/DirectShow/CUnknown.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/DirectShow/VideoMixingRenderer.h"

namespace dshow {

void RegisterBuiltInClasses() {
  com::RegisterBuiltInClass(CLSID_FilterGraph, CreateBuiltIn<CFilterGraph::CreateInstance>);
  com::RegisterBuiltInClass(CLSID_VideoMixingRenderer, CreateBuiltIn<CVideoMixingRenderer::CreateVmr7>);
  com::RegisterBuiltInClass(CLSID_VideoMixingRenderer9, CreateBuiltIn<CVideoMixingRenderer::CreateVmr9>);
}

namespace {
// Runs during static initialisation, so RegisterBuiltInClass must already work before main starts.
struct RegisterAtLoad {
  RegisterAtLoad() { RegisterBuiltInClasses(); }
} registerAtLoad;
}  // namespace

}  // namespace dshow

#pragma once
// A graph for the stream filter tests: the graph manager, its control, and plug-ins registered and created by
// class id as an application does.

#include <gtest/gtest.h>

#include <string>

#include "Filters/Common/StreamFilterInterfaces.h"
#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/CFilterGraph.h"
#include "Platform/DirectShow/DirectShow.h"
#include "Platform/Testing/TestEnvironment.h"

namespace filters_testing {

using ztc::testing::RegisterPlugin;

template <typename T>
T* Create(REFCLSID clsid, REFIID iid) {
  T* object = nullptr;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object)),
            S_OK);
  return object;
}

template <typename T>
T* Query(IUnknown* object, REFIID iid) {
  T* result = nullptr;
  EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&result)), S_OK);
  return result;
}

// Sets a source's time scale after checking that it starts at 1; it must read back as set.
inline void SetTimeScaleFromDefault(IStreamSourceControl* control, int scale) {
  int current = 0;
  control->GetTimeScale(&current);
  EXPECT_EQ(current, 1);
  ASSERT_EQ(control->SetTimeScale(scale), S_OK);
  control->GetTimeScale(&current);
  EXPECT_EQ(current, scale);
}

inline IPin* FirstPin(IBaseFilter* filter) {
  IEnumPins* pins = nullptr;
  IPin* pin = nullptr;
  if (SUCCEEDED(filter->EnumPins(&pins))) {
    ULONG fetched = 0;
    pins->Next(1, &pin, &fetched);
    pins->Release();
  }
  return pin;
}

struct TestGraph {
  IGraphBuilder* builder = nullptr;
  IMediaControl* control = nullptr;
  TestGraph() {
    EXPECT_EQ(CFilterGraph::Create(IID_IGraphBuilder, reinterpret_cast<void**>(&builder)), S_OK);
    builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  }
  TestGraph(const TestGraph&) = delete;
  TestGraph& operator=(const TestGraph&) = delete;
  ~TestGraph() {
    control->Stop();
    control->Release();
    builder->Release();
  }
  HRESULT Add(IBaseFilter* filter, LPCWSTR name) { return builder->AddFilter(filter, name); }
  // Connects the first pin of `from` to the first pin of `to`.
  HRESULT Connect(IBaseFilter* from, IBaseFilter* to) {
    IPin* out = FirstPin(from);
    IPin* in = FirstPin(to);
    const HRESULT hr = builder->ConnectDirect(out, in, nullptr);
    out->Release();
    in->Release();
    return hr;
  }
};

}  // namespace filters_testing

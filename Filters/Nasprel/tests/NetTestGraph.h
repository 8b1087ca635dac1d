#pragma once
// Graph helpers of the network filter tests: plug-in registration as the registration tool does it, and
// a receiving graph of the network source and a recording sink.

#include <gtest/gtest.h>

#include <string>

#include "Filters/Common/BigEndian.h"
#include "Filters/Common/FilterMessageBox.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/StreamFilterSetup.h"
#include "Filters/Common/Testing/GraphHarness.h"
#include "Filters/Nasprel/tests/NetTestFilters.h"
#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/CFilterGraph.h"
#include "Platform/DirectShow/DirectShow.h"
#include "Platform/DirectShow/FileInterfaces.h"
#include "Platform/Testing/TestEnvironment.h"

namespace net_testing {

using filters_testing::FirstPin;
using filters_testing::Query;
using ztc::testing::RegisterPlugin;

// The test graph, connecting given pins.
struct Graph : filters_testing::TestGraph {
  using TestGraph::Connect;
  HRESULT Connect(IPin* out, IPin* in) { return builder->ConnectDirect(out, in, nullptr); }
};

// The network source loaded with a host, feeding a recording sink.
struct ReceiverGraph {
  Graph graph;
  IBaseFilter* source = nullptr;
  RecordingSink* sink = RecordingSink::Make();
  HRESULT loaded = E_FAIL;

  ReceiverGraph(const std::u16string& host, int packetSize) {
    EXPECT_EQ(CoCreateInstance(CLSID_NetStreamSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&source)),
              S_OK);
    INetReceiveSettings* settings = Query<INetReceiveSettings>(source, IID_INetReceiveSettings);
    settings->SetPacketSize(packetSize);
    settings->Release();
    IFileSourceFilter* file = Query<IFileSourceFilter>(source, IID_IFileSourceFilter);
    loaded = file->Load(host.c_str(), nullptr);
    file->Release();
  }
  ReceiverGraph(const ReceiverGraph&) = delete;
  ReceiverGraph& operator=(const ReceiverGraph&) = delete;
  ~ReceiverGraph() {
    graph.control->Stop();
    graph.builder->RemoveFilter(source);
    graph.builder->RemoveFilter(sink);
    source->Release();
    sink->Release();
  }
  HRESULT Play() {
    graph.builder->AddFilter(source, u"network source");
    graph.builder->AddFilter(sink, u"sink");
    IPin* out = FirstPin(source);
    HRESULT hr = graph.Connect(out, sink->InputPin());
    out->Release();
    if (FAILED(hr)) return hr;
    return graph.control->Run();
  }
  int VideoMode() {
    IStreamSourceControl* control = Query<IStreamSourceControl>(source, IID_IStreamSourceControl);
    int mode = -1;
    control->GetVideoMode(&mode);
    control->Release();
    return mode;
  }
};

// Frame numbers (bytes 4-7 of the NRW Header) of the samples, each repeat once.
inline std::vector<DWORD> DistinctFrames(const std::vector<std::vector<BYTE>>& samples) {
  std::vector<DWORD> frames;
  for (const auto& s : samples) {
    if (s.size() < 16) continue;
    const DWORD frame = ztc::ReadBe32(s.data() + 4);
    if (frames.empty() || frames.back() != frame) frames.push_back(frame);
  }
  return frames;
}

}  // namespace net_testing

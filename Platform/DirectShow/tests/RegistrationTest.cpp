/*
 * Follows filter registration from its stored bytes to its use in a graph. One test encodes and
 * decodes a record in memory, one creates the graph manager by class id, and the last loads a
 * plug-in library, registers it, lets the graph find its converter and unregisters it again.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/ClassFactoryTemplates.h"
#include "Platform/DirectShow/DirectShow.h"
#include "Platform/Testing/TestEnvironment.h"
#include "TestFilters.h"

using namespace dstest;

namespace {

using Entry = HRESULT (*)();

// The static handle loads the library on the first call and keeps it for later ones, so
// registering and unregistering act on the same loaded copy. RTLD_LOCAL keeps its symbols out of
// the lookup of other libraries.
Entry PluginEntry(const char* name) {
  static void* plugin =
      dlopen((ztc::testing::BinaryDir() / "libztc_directshow_test_plugin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(plugin, nullptr) << dlerror();
  return reinterpret_cast<Entry>(dlsym(plugin, name));
}

TEST(Registration, FilterDataRoundTripsAndRejectsTruncatedRecords) {
  dshow::RegisteredFilter filter;
  filter.merit = MERIT_NORMAL;
  filter.pins.push_back({u"", false, false, {{MEDIATYPE_Video, kSubtypeA}}});
  // This pin differs from the first in both flags and in its number of types, so mixed-up pins or
  // lost flags show in the checks below.
  filter.pins.push_back({u"", true, true, {{MEDIATYPE_Video, kSubtypeB}, {GUID_NULL, GUID_NULL}}});
  auto data = dshow::EncodeFilterData(filter);
  dshow::RegisteredFilter back;
  ASSERT_TRUE(dshow::DecodeFilterData(data.data(), data.size(), back));
  EXPECT_EQ(back.merit, MERIT_NORMAL);
  ASSERT_EQ(back.pins.size(), 2u);
  EXPECT_TRUE(back.pins[1].output && back.pins[1].rendered);
  EXPECT_EQ(back.pins[1].types[0].second, kSubtypeB);
  // Tries each prefix, from 0 bytes to one byte short. The decoder therefore has to check the
  // remaining length before it reads, and a record can't have an optional tail.
  for (size_t cut = 0; cut < data.size(); ++cut)
    EXPECT_FALSE(dshow::DecodeFilterData(data.data(), cut, back)) << cut;
}

TEST(Registration, GraphManagerIsCreatedByClassId) {
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  IMediaControl* control = nullptr;
  EXPECT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
  control->Release();
  graph->Release();
}

TEST(Registration, RegisteredPluginFilterIsInsertedByIntelligentConnect) {
  ASSERT_EQ(PluginEntry("DllRegisterServer")(), S_OK);
  auto registered = dshow::ReadRegisteredFilters();
  // Exactly one entry is expected, so the registry must hold no other filter when this test
  // starts.
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].name, u"Plug-in converter");

  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  TestSource* source = TestSource::Make(kSubtypeA, 2);
  TestRenderer* renderer = TestRenderer::Make(kSubtypeB);
  graph->AddFilter(source, u"Source");
  graph->AddFilter(renderer, u"Renderer");
  // The source offers subtype A and the renderer takes B alone, so a direct connection fails and
  // the graph has to insert a registered converter.
  ASSERT_EQ(graph->Connect(source->GetPin(0), renderer->GetPin(0)), S_OK);
  IBaseFilter* inserted = nullptr;
  ASSERT_EQ(graph->FindFilterByName(u"Plug-in converter", &inserted), S_OK);
  CLSID clsid;
  inserted->GetClassID(&clsid);
  EXPECT_EQ(clsid, kTransformClass);
  inserted->Release();
  graph->Release();
  source->Release();
  renderer->Release();

  ASSERT_EQ(PluginEntry("DllUnregisterServer")(), S_OK);
  EXPECT_TRUE(dshow::ReadRegisteredFilters().empty());
  IBaseFilter* gone = nullptr;
  EXPECT_EQ(CoCreateInstance(kTransformClass, nullptr, CLSCTX_ALL, IID_IBaseFilter,
                             reinterpret_cast<void**>(&gone)),
            REGDB_E_CLASSNOTREG);
}

}  // namespace

/*
 * Exercises the filter graph end to end with small source, transform and renderer filters:
 * connecting, streaming, completion, stopping, seeking, removal and the running object table. A
 * typical test builds a Graph, adds filters, connects their pins, drives the graph through
 * IMediaControl and then looks at the renderer's recorded samples or the event queue. Samples
 * arrive on a source's worker thread, so the test thread spins on counters or flags before it
 * checks or stops anything. Cleanup goes by scope: CatalogEntries is declared before Graph, so
 * that registrations outlast the graph that uses them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <list>
#include <thread>

#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/CFilterGraph.h"
#include "Platform/DirectShow/DirectShow.h"
#include "Platform/DirectShow/FilterSetup.h"
#include "TestFilters.h"

using namespace dstest;

namespace {

// Owns one COM reference and releases it at the end of the scope. The constructor takes over the
// caller's reference without adding one, and copying is deleted because two owners would release
// the same reference twice. The address operator yields the inner pointer for out parameters; it
// does not release an earlier value, so use it on an empty Ref.
template <typename T>
struct Ref {
  T* p = nullptr;
  Ref() = default;
  explicit Ref(T* raw) : p(raw) {}
  Ref(const Ref&) = delete;
  ~Ref() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  T** operator&() { return &p; }
  operator T*() const { return p; }
};

// A new graph with the three interfaces the tests need, all on the same object. The destructor
// body runs before the members are released, so Stop still has a valid interface, and a test that
// leaves early through an ASSERT also stops its graph. Stop must therefore be harmless on a graph
// that is already stopped or was never run.
struct Graph {
  Ref<IGraphBuilder> builder;
  Ref<IMediaControl> control;
  Ref<IMediaEvent> events;
  Graph() {
    EXPECT_EQ(CFilterGraph::Create(IID_IGraphBuilder, reinterpret_cast<void**>(&builder)), S_OK);
    builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    builder->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
  }
  ~Graph() { control->Stop(); }
};

// What a test registers in the filter catalog is removed again when it ends.
struct CatalogEntries {
  std::vector<CLSID> classes;
  void Add(const CLSID& clsid, LPCWSTR name, DWORD merit, const GUID& in, const GUID& out,
           LPFNNewCOMObject make) {
    // The pin types keep the addresses of in and out, so the GUIDs passed here must outlive the
    // entry; the tests pass constants.
    types.push_back({REGPINTYPES{&MEDIATYPE_Video, &in}, REGPINTYPES{&MEDIATYPE_Video, &out}});
    auto& t = types.back();
    // The second flag tells the direction: FALSE for the input pin, TRUE for the output pin. Each
    // pin points at its own element of the pair stored just before.
    pins.push_back({AMOVIESETUP_PIN{u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &t[0]},
                    AMOVIESETUP_PIN{u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, &t[1]}});
    // The class id is copied because a caller may pass a temporary, as the "Do not use" entry
    // does.
    ids.push_back(clsid);
    AMOVIESETUP_FILTER setup{&ids.back(), name, merit, 2, pins.back().data()};
    dshow::FilterCatalog::Instance().Register(setup, make);
    classes.push_back(clsid);
  }
  ~CatalogEntries() {
    for (const auto& clsid : classes) dshow::FilterCatalog::Instance().Unregister(clsid);
  }
  // Lists, because the registered setup points into their elements and a list does not move them
  // when it grows. With vectors, a second Add could leave the pointers of the first entry
  // dangling.
  std::list<std::array<REGPINTYPES, 2>> types;
  std::list<std::array<AMOVIESETUP_PIN, 2>> pins;
  std::list<CLSID> ids;
};

// Collects the class ids in the order in which the graph enumerates its filters. The graph's
// filters are counted through the size of the result, and the test of intelligent connection also
// relies on an inserted filter coming after those added by hand.
std::vector<CLSID> ClassesIn(IGraphBuilder* graph) {
  std::vector<CLSID> classes;
  Ref<IEnumFilters> filters;
  graph->EnumFilters(&filters);
  IBaseFilter* filter = nullptr;
  // Next hands out a reference with each filter, which is released inside the loop.
  while (filters->Next(1, &filter, nullptr) == S_OK) {
    CLSID clsid;
    filter->GetClassID(&clsid);
    classes.push_back(clsid);
    filter->Release();
  }
  return classes;
}

// Takes one event off the queue and returns its code, or -1 when none comes within the timeout.
// The parameters are freed here, so callers get the code alone. A timeout of 0 merely looks at the
// queue; the short ones serve to show that no event follows.
LONG WaitEvent(IMediaEvent* events, LONG timeoutMs = 10000) {
  LONG code = 0;
  LONG_PTR p1, p2;
  if (events->GetEvent(&code, &p1, &p2, timeoutMs) != S_OK) return -1;
  events->FreeEventParams(code, p1, p2);
  return code;
}

TEST(Graph, SourceTransformRendererRunsToCompletion) {
  Graph graph;
  Ref<TestSource> source(TestSource::Make(kSubtypeA, 10));
  Ref<TestTransform> transform(new TestTransform(kTransformClass, kSubtypeA, kSubtypeB, /*dropEvery=*/4));
  // A transform made with new starts without a counted reference, unlike the results of the Make
  // functions. This call supplies the one that Ref will release.
  transform->NonDelegatingAddRef();
  Ref<TestRenderer> renderer(TestRenderer::Make(kSubtypeB));
  ASSERT_EQ(graph.builder->AddFilter(source, u"Source"), S_OK);
  ASSERT_EQ(graph.builder->AddFilter(transform, u"Transform"), S_OK);
  // The duplicate name gives a success code: the renderer is in the graph all the same, and the
  // connections below depend on that.
  ASSERT_EQ(graph.builder->AddFilter(renderer, u"Source"), VFW_S_DUPLICATE_NAME);

  // The transform's pins carry their fixed names; the output connects only after the input.
  Ref<IPin> xformIn, xformOut;
  ASSERT_EQ(transform->FindPin(u"XForm In", &xformIn), S_OK);
  ASSERT_EQ(transform->FindPin(u"XForm Out", &xformOut), S_OK);
  EXPECT_TRUE(FAILED(graph.builder->ConnectDirect(xformOut, renderer->GetPin(0), nullptr)));
  ASSERT_EQ(graph.builder->ConnectDirect(source->GetPin(0), xformIn, nullptr), S_OK);
  ASSERT_EQ(graph.builder->ConnectDirect(xformOut, renderer->GetPin(0), nullptr), S_OK);

  AM_MEDIA_TYPE type{};
  ASSERT_EQ(renderer->GetPin(0)->ConnectionMediaType(&type), S_OK);
  EXPECT_EQ(type.subtype, kSubtypeB);
  FreeMediaType(type);

  ASSERT_EQ(graph.control->Run(), S_OK);
  EXPECT_EQ(WaitEvent(graph.events), EC_COMPLETE);
  // S_OK, rather than an intermediate state, shows that the change has finished within the 100 ms.
  // The graph also stays in the running state after its completion event until it is told
  // otherwise.
  OAFilterState state;
  EXPECT_EQ(graph.control->GetState(100, &state), S_OK);
  EXPECT_EQ(state, State_Running);
  EXPECT_EQ(transform->started, 1);

  // Samples 3 and 7 (every fourth) were dropped; the sample after each drop is a discontinuity.
  auto samples = renderer->Samples();
  ASSERT_EQ(samples.size(), 8u);
  std::vector<REFERENCE_TIME> starts;
  // Samples start 400000 units of 100 ns (40 ms) apart, so the division gives back the sample
  // number: 1600000 becomes 4.
  for (const auto& s : samples) starts.push_back(s.start / 400000);
  EXPECT_EQ(starts, (std::vector<REFERENCE_TIME>{0, 1, 2, 4, 5, 6, 8, 9}));
  for (size_t i = 0; i < samples.size(); ++i) {
    // Sample 4 follows the dropped 3 and sample 8 the dropped 7; the other six, the first
    // included, must not carry the flag.
    EXPECT_EQ(samples[i].discontinuity, starts[i] == 4 || starts[i] == 8) << i;
    // The first byte holds the sample number plus one, so number 4 carries 5. This shows that time
    // and data stayed together through the transform.
    EXPECT_EQ(samples[i].data[0], BYTE(starts[i] + 1));
  }

  ASSERT_EQ(graph.control->Pause(), S_OK);
  EXPECT_EQ(graph.control->GetState(100, &state), S_OK);
  EXPECT_EQ(state, State_Paused);
  ASSERT_EQ(graph.control->Stop(), S_OK);
  EXPECT_EQ(graph.control->GetState(100, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  EXPECT_EQ(transform->stopped, 1);
  // Exactly one completion for the run.
  EXPECT_EQ(WaitEvent(graph.events, 50), -1);
}

// A count of -1 makes a source that does not end. The short stream delivers its 2 samples and
// finishes while the other goes on, so the graph must hold back EC_COMPLETE: one renderer's end is
// not the end of the run.
TEST(Graph, CompletionWaitsForEveryRenderer) {
  Graph graph;
  Ref<TestSource> shortSource(TestSource::Make(kSubtypeB, 2));
  Ref<TestSource> endless(TestSource::Make(kSubtypeB, -1));
  Ref<TestRenderer> first(TestRenderer::Make(kSubtypeB)), second(TestRenderer::Make(kSubtypeB));
  graph.builder->AddFilter(shortSource, u"Short");
  graph.builder->AddFilter(endless, u"Endless");
  graph.builder->AddFilter(first, u"First");
  graph.builder->AddFilter(second, u"Second");
  ASSERT_EQ(graph.builder->ConnectDirect(shortSource->GetPin(0), first->GetPin(0), nullptr), S_OK);
  ASSERT_EQ(graph.builder->ConnectDirect(endless->GetPin(0), second->GetPin(0), nullptr), S_OK);
  ASSERT_EQ(graph.control->Run(), S_OK);
  while (first->Samples().size() < 2 || second->Samples().size() < 20) std::this_thread::yield();
  EXPECT_EQ(WaitEvent(graph.events, 100), -1);  // one renderer is still playing
  EXPECT_EQ(graph.control->Stop(), S_OK);
}

// Covers a stream that is over before playback begins. The end must be remembered during the pause
// and reported once the graph runs, otherwise a very short clip would leave the application
// waiting for its completion event.
TEST(Graph, EndOfStreamWhilePausedCompletesAtRun) {
  Graph graph;
  Ref<TestSource> source(TestSource::Make(kSubtypeB, 2));
  Ref<TestRenderer> renderer(TestRenderer::Make(kSubtypeB));
  graph.builder->AddFilter(source, u"Source");
  graph.builder->AddFilter(renderer, u"Renderer");
  ASSERT_EQ(graph.builder->ConnectDirect(source->GetPin(0), renderer->GetPin(0), nullptr), S_OK);
  ASSERT_EQ(graph.control->Pause(), S_OK);
  // AtEndOfStream belongs to the rendered input pin and not to IPin, hence the cast; the
  // renderer's pin 0 has to be of that class.
  auto* input = static_cast<CRenderedInputPin*>(renderer->GetPin(0));
  while (!input->AtEndOfStream()) std::this_thread::yield();
  // The renderer has seen the end by now, so an event sent too early would already be in the
  // queue.
  EXPECT_EQ(WaitEvent(graph.events, 0), -1);
  ASSERT_EQ(graph.control->Run(), S_OK);
  EXPECT_EQ(WaitEvent(graph.events), EC_COMPLETE);
}

// In the paused state the source keeps pushing until the graph holds it up. Stop has to release a
// worker blocked in that way, or this test would hang instead of failing.
TEST(Graph, PausedSourcePushesAndStopEndsABlockedWorker) {
  Graph graph;
  Ref<TestSource> source(TestSource::Make(kSubtypeB, -1));
  Ref<TestRenderer> renderer(TestRenderer::Make(kSubtypeB));
  graph.builder->AddFilter(source, u"Source");
  graph.builder->AddFilter(renderer, u"Renderer");
  ASSERT_EQ(graph.builder->Connect(source->GetPin(0), renderer->GetPin(0)), S_OK);
  ASSERT_EQ(graph.control->Pause(), S_OK);
  while (renderer->Samples().size() < 3) std::this_thread::yield();
  ASSERT_EQ(graph.control->Stop(), S_OK);
  // Read while the graph is stopped, so that the three further samples awaited below stand for the
  // second run.
  int seen = source->delivered;
  // Run again from stopped: a new worker, and the samples go on.
  ASSERT_EQ(graph.control->Run(), S_OK);
  while (source->delivered < seen + 3) std::this_thread::yield();
  ASSERT_EQ(graph.control->Stop(), S_OK);
}

// Here Stop is called from inside the delivery of a sample, on the source's own worker. Stopping
// normally waits for that worker, which cannot wait for itself, so the graph must be able to stop
// without joining the thread it is called on.
TEST(Graph, StopFromTheStreamingThread) {
  Graph graph;
  Ref<TestSource> source(TestSource::Make(kSubtypeB, -1));
  Ref<TestRenderer> renderer(TestRenderer::Make(kSubtypeB));
  graph.builder->AddFilter(source, u"Source");
  graph.builder->AddFilter(renderer, u"Renderer");
  ASSERT_EQ(graph.builder->ConnectDirect(source->GetPin(0), renderer->GetPin(0), nullptr), S_OK);
  std::atomic<bool> stopped{false};
  // The lambda gets a plain pointer; the reference behind it is held by graph, which is declared
  // first and so destroyed last.
  IMediaControl* control = graph.control;
  renderer->onSample = [&](int count) {
    if (count == 5) {
      control->Stop();
      // Set after Stop has returned, so that the test thread does not ask for the state in the
      // middle of the change.
      stopped = true;
    }
  };
  ASSERT_EQ(graph.control->Run(), S_OK);
  while (!stopped) std::this_thread::yield();
  OAFilterState state;
  EXPECT_EQ(graph.control->GetState(100, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  // The worker that stopped itself is collected by the next run (the callback acts on the fifth sample only).
  ASSERT_EQ(graph.control->Run(), S_OK);
  ASSERT_EQ(graph.control->Stop(), S_OK);
}

// Stops a single filter, not the graph, from the streaming thread. The transform between source
// and renderer makes sure that the failure has to travel up through a filter before it reaches the
// worker.
TEST(Graph, RendererStopsItselfFromTheStreamingThread) {
  Graph graph;
  Ref<TestSource> source(TestSource::Make(kSubtypeB, -1));
  Ref<TestTransform> transform(new TestTransform(kTransformClass, kSubtypeB, kSubtypeB));
  transform->NonDelegatingAddRef();
  Ref<TestRenderer> renderer(TestRenderer::Make(kSubtypeB));
  graph.builder->AddFilter(source, u"Source");
  graph.builder->AddFilter(transform, u"Transform");
  graph.builder->AddFilter(renderer, u"Renderer");
  ASSERT_EQ(graph.builder->ConnectDirect(source->GetPin(0), transform->GetPin(0), nullptr), S_OK);
  ASSERT_EQ(graph.builder->ConnectDirect(transform->GetPin(1), renderer->GetPin(0), nullptr), S_OK);
  // Samples flow only once the graph runs, so that the renderer's own Stop is not undone by the graph's Run.
  std::atomic<bool> running{false}, stopped{false};
  // Holds the worker before its first sample until Run has returned on the test thread.
  source->beforeSample = [&](int) {
    while (!running) std::this_thread::yield();
  };
  TestRenderer* self = renderer;
  renderer->onSample = [&](int count) {
    if (count == 3) {
      self->Stop();  // as a writer does when its disk is full
      stopped = true;
    }
  };
  ASSERT_EQ(graph.control->Run(), S_OK);
  running = true;
  while (!stopped) std::this_thread::yield();
  FILTER_STATE state;
  renderer->GetState(0, &state);
  EXPECT_EQ(state, State_Stopped);
  // The rest of the graph still runs; stopping it ends the upstream worker, whose buffers now fail.
  ASSERT_EQ(graph.control->Stop(), S_OK);
  // The third sample triggered the stop, and none may be recorded after it.
  EXPECT_EQ(renderer->Samples().size(), 3u);
}

// Makes the same working converter as the "Unlikely" entry. Its absence from the finished graph is
// therefore due to its merit and not to an inability to connect.
CUnknown* MakeDoNotUse(LPUNKNOWN outer, HRESULT* hr) {
  return TestTransform::CreateAToBSecond(outer, hr);
}

// Connect may look in the catalog for a filter that bridges two formats. The entries go in with
// the lowest usable merit first, so picking simply the first one registered would choose the wrong
// converter.
TEST(Graph, IntelligentConnectInsertsTheRegisteredFilterOfHighestMerit) {
  CatalogEntries catalog;
  // Three converters that would all do; the one of highest merit wins, MERIT_DO_NOT_USE is never tried.
  catalog.Add(kTransformClass2, u"Unlikely converter", MERIT_UNLIKELY, kSubtypeA, kSubtypeB,
              TestTransform::CreateAToBSecond);
  catalog.Add(kTransformClass, u"Normal converter", MERIT_NORMAL, kSubtypeA, kSubtypeB,
              TestTransform::CreateAToB);
  catalog.Add({0x5A000009, 0, 0, {9}}, u"Do not use", MERIT_DO_NOT_USE, kSubtypeA, kSubtypeB, MakeDoNotUse);

  Graph graph;
  Ref<TestSource> source(TestSource::Make(kSubtypeA, 3));
  Ref<TestRenderer> renderer(TestRenderer::Make(kSubtypeB));
  graph.builder->AddFilter(source, u"Source");
  graph.builder->AddFilter(renderer, u"Renderer");
  // ConnectDirect does not insert filters, so A against B fails. This proves that the Connect
  // below needs a converter.
  ASSERT_EQ(graph.builder->ConnectDirect(source->GetPin(0), renderer->GetPin(0), nullptr),
            VFW_E_NO_ACCEPTABLE_TYPES);
  ASSERT_EQ(graph.builder->Connect(source->GetPin(0), renderer->GetPin(0)), S_OK);
  auto classes = ClassesIn(graph.builder);
  ASSERT_EQ(classes.size(), 3u);
  // Index 2 is the filter added after source and renderer, and its class tells which of the three
  // candidates was taken.
  EXPECT_EQ(classes[2], kTransformClass);
  Ref<IBaseFilter> inserted;
  // The inserted filter goes by the name it was registered under.
  EXPECT_EQ(graph.builder->FindFilterByName(u"Normal converter", &inserted), S_OK);

  ASSERT_EQ(graph.control->Run(), S_OK);
  EXPECT_EQ(WaitEvent(graph.events), EC_COMPLETE);
  // This converter drops nothing, so the 3 samples of the source all arrive.
  EXPECT_EQ(renderer->Samples().size(), 3u);
}

// The registered converter goes from B to A, the wrong way round for this source and renderer. If
// Connect tries it at all, it must take it out again, so the count stays at the two filters added
// by hand.
TEST(Graph, ConnectFailsWithoutAConverterAndLeavesNothingBehind) {
  CatalogEntries catalog;
  catalog.Add(kTransformClass, u"Wrong converter", MERIT_NORMAL, kSubtypeB, kSubtypeA,
              TestTransform::CreateAToB);
  Graph graph;
  Ref<TestSource> source(TestSource::Make(kSubtypeA, 3));
  Ref<TestRenderer> renderer(TestRenderer::Make(kSubtypeB));
  graph.builder->AddFilter(source, u"Source");
  graph.builder->AddFilter(renderer, u"Renderer");
  EXPECT_TRUE(FAILED(graph.builder->Connect(source->GetPin(0), renderer->GetPin(0))));
  EXPECT_EQ(ClassesIn(graph.builder).size(), 2u);
}

// Render is given an output pin and no target. It has to find its way through the catalog's
// converter to the renderer that is waiting in the graph, so three filters result: source,
// converter and that renderer, with no second renderer created.
TEST(Graph, RenderUsesTheRendererAlreadyInTheGraph) {
  CatalogEntries catalog;
  catalog.Add(kTransformClass, u"Converter", MERIT_NORMAL, kSubtypeA, kSubtypeB, TestTransform::CreateAToB);
  Graph graph;
  Ref<TestSource> source(TestSource::Make(kSubtypeA, 2));
  Ref<TestRenderer> renderer(TestRenderer::Make(kSubtypeB));
  graph.builder->AddFilter(source, u"Source");
  graph.builder->AddFilter(renderer, u"Null");
  ASSERT_EQ(graph.builder->Render(source->GetPin(0)), S_OK);
  EXPECT_TRUE(renderer->GetPin(0)->IsConnected());
  EXPECT_EQ(ClassesIn(graph.builder).size(), 3u);
  // The source pin is in use now, so a second Render is refused before it can add anything.
  EXPECT_EQ(graph.builder->Render(source->GetPin(0)), VFW_E_ALREADY_CONNECTED);
}

// Uses the real video renderer because the test renderer offers no seeking. The request goes from
// the graph to the renderer and from there upstream through the connected pins, until the source
// records it.
TEST(Graph, SeekingIsPassedFromTheRendererUpToTheSource) {
  Graph graph;
  Ref<TestSource> source(TestSource::Make(MEDIASUBTYPE_YUY2, 3, 128));
  Ref<IBaseFilter> renderer;
  ASSERT_EQ(CoCreateInstance(CLSID_VideoMixingRenderer9, nullptr, CLSCTX_ALL, IID_IBaseFilter,
                             reinterpret_cast<void**>(&renderer)),
            S_OK);
  graph.builder->AddFilter(source, u"Source");
  graph.builder->AddFilter(renderer, u"Renderer");
  ASSERT_EQ(graph.builder->Render(source->GetPin(0)), S_OK);
  Ref<IMediaSeeking> seeking;
  ASSERT_EQ(graph.builder->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
  LONGLONG current = 400000, stop = 0;
  // The stop flags contain no positioning bits and merely ask for the time to be returned, so the
  // current position alone is moved, to 400000 (40 ms).
  EXPECT_EQ(seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_ReturnTime),
            S_OK);
  EXPECT_EQ(source->seekedTo, 400000);
}

// Separates two links of the seeking chain: the graph asks its renderers, and a transform's output
// pin hands requests to whatever feeds its input. With a renderer that cannot seek the first link
// is broken, yet the second must work when called directly.
TEST(Graph, SeekingThroughATransformAndARendererThatCannotSeek) {
  Graph graph;
  Ref<TestSource> source(TestSource::Make(kSubtypeA, 3));
  Ref<TestTransform> transform(new TestTransform(kTransformClass, kSubtypeA, kSubtypeB));
  transform->NonDelegatingAddRef();
  Ref<TestRenderer> sink(TestRenderer::Make(kSubtypeB));
  graph.builder->AddFilter(source, u"Source");
  graph.builder->AddFilter(transform, u"Transform");
  graph.builder->AddFilter(sink, u"Sink");
  ASSERT_EQ(graph.builder->ConnectDirect(source->GetPin(0), transform->GetPin(0), nullptr), S_OK);
  ASSERT_EQ(graph.builder->ConnectDirect(transform->GetPin(1), sink->GetPin(0), nullptr), S_OK);
  // The renderer has no seeking of its own, so the graph passes nothing on.
  Ref<IMediaSeeking> seeking;
  ASSERT_EQ(graph.builder->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
  LONGLONG start = 0;
  EXPECT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_NOTIMPL);
  // The transform's output pin passes seeking on to the source.
  Ref<IMediaSeeking> transformSeeking;
  ASSERT_EQ(
      transform->GetPin(1)->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&transformSeeking)),
      S_OK);
  LONGLONG position = 400000;
  EXPECT_EQ(transformSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
  EXPECT_EQ(source->seekedTo, 400000);
}

// Removal must undo the connection at both ends; a source pin left connected would go on pointing
// at a filter outside the graph. The renderer itself survives, because the test still holds its
// own reference.
TEST(Graph, RemovedFilterIsDisconnected) {
  Graph graph;
  Ref<TestSource> source(TestSource::Make(kSubtypeB, 1));
  Ref<TestRenderer> renderer(TestRenderer::Make(kSubtypeB));
  graph.builder->AddFilter(source, u"Source");
  graph.builder->AddFilter(renderer, u"Renderer");
  ASSERT_EQ(graph.builder->ConnectDirect(source->GetPin(0), renderer->GetPin(0), nullptr), S_OK);
  ASSERT_EQ(graph.builder->RemoveFilter(renderer), S_OK);
  EXPECT_FALSE(source->GetPin(0)->IsConnected());
  EXPECT_FALSE(renderer->GetPin(0)->IsConnected());
  FILTER_INFO info;
  // A non-null pGraph would come with a reference for the caller to release; after the removal
  // there is none.
  renderer->QueryFilterInfo(&info);
  EXPECT_EQ(info.pGraph, nullptr);
  EXPECT_EQ(ClassesIn(graph.builder).size(), 1u);
}

TEST(Graph, RegisteredInTheRunningObjectTableWhileItLives) {
  Graph graph;
  Ref<IUnknown> identity;
  // COM gives an object a single IUnknown pointer as its identity, so the address in the name is
  // the same whichever interface an application starts from.
  graph.builder->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
  // The name the applications register under: the low 32 bits of the address, then the process id.
  char narrow[64];
  // The cast keeps the low half of a 64-bit address: 0x00007F123456ABC0 gives "3456abc0". The
  // process id is a fixed number here, since the table treats the name as plain text.
  std::snprintf(narrow, sizeof narrow, "FilterGraph %08x pid %08x",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(identity.p)), 0x1234u);
  // Widens character by character, which is enough for the plain ASCII that the format produces.
  std::u16string name(narrow, narrow + std::strlen(narrow));

  IRunningObjectTable* table = nullptr;
  ASSERT_EQ(GetRunningObjectTable(0, &table), S_OK);
  Ref<IMoniker> moniker;
  // The delimiter becomes part of the display name, which is why "!" stands in front of the text
  // compared below.
  ASSERT_EQ(CreateItemMoniker(u"!", name.c_str(), &moniker), S_OK);
  DWORD cookie = 0;
  // With this flag the table holds a strong reference to the graph. The cookie must be revoked, or
  // the graph would outlive the test.
  ASSERT_EQ(table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, identity, moniker, &cookie), S_OK);

  LPOLESTR display = nullptr;
  ASSERT_EQ(moniker->GetDisplayName(nullptr, nullptr, &display), S_OK);
  EXPECT_EQ(std::u16string(display), u"!" + name);
  dshow::TaskMemFree(display);

  Ref<IEnumMoniker> running;
  ASSERT_EQ(table->EnumRunning(&running), S_OK);
  IMoniker* listed = nullptr;
  // Takes the first entry listed, so the test expects no other object to be registered at this
  // time.
  ASSERT_EQ(running->Next(1, &listed, nullptr), S_OK);
  EXPECT_EQ(listed->IsEqual(moniker), S_OK);
  Ref<IGraphBuilder> bound;
  EXPECT_EQ(listed->BindToObject(nullptr, nullptr, IID_IGraphBuilder, reinterpret_cast<void**>(&bound)),
            S_OK);
  // Binding must lead back to this very graph and not to a copy, hence the comparison of the raw
  // pointers.
  EXPECT_EQ(bound.p, graph.builder.p);
  listed->Release();

  EXPECT_EQ(table->Revoke(cookie), S_OK);
  EXPECT_EQ(table->IsRunning(moniker), S_FALSE);
  // A cookie is good for one Revoke; the second must report it as unknown.
  EXPECT_EQ(table->Revoke(cookie), E_INVALIDARG);
  table->Release();
}

}  // namespace

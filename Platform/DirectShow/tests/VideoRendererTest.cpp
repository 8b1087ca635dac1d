/*
 * Tests the video renderer through its public COM interfaces. Real graphs with the test source
 * check that frames arrive, that the newest are kept and that unsupported subtypes are refused.
 * The window test runs no stream: it swaps the real window for a surface that writes each call
 * down as text, then compares the whole list.
 */
#include <gtest/gtest.h>

#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/DirectShow.h"
#include "Platform/DirectShow/VideoMixingRenderer.h"
#include "TestFilters.h"

using namespace dstest;

namespace {

// The caller owns the one reference returned. A failure is reported but doesn't end the test, and
// the result is then expected to be null.
template <typename T>
T* Create(REFCLSID clsid, REFIID iid) {
  T* object = nullptr;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, reinterpret_cast<void**>(&object)), S_OK);
  return object;
}

// The log is static because the factory hands each surface to the renderer, leaving the test no
// pointer to it. All instances share the list, and it isn't emptied between tests. The mutex
// covers calls from different threads.
struct RecordingSurface : dshow::VideoWindowSurface {
  static inline std::vector<std::string> calls;
  static inline std::mutex lock;
  void Log(std::string call) {
    std::lock_guard guard(lock);
    calls.push_back(std::move(call));
  }
  void SetOwner(OAHWND owner, LONG style) override {
    Log("owner " + std::to_string(owner) + " " + std::to_string(style));
  }
  void SetPosition(LONG l, LONG t, LONG w, LONG h) override {
    Log("position " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(w) + "," +
        std::to_string(h));
  }
  void SetVisible(bool visible) override { Log(visible ? "visible" : "hidden"); }
  void SetFullScreen(bool full) override { Log(full ? "full screen" : "windowed"); }
  void BringToFront(bool) override { Log("front"); }
  void ShowFrame(const dshow::VideoFrame&) override { Log("frame"); }
  static std::unique_ptr<dshow::VideoWindowSurface> Make() { return std::make_unique<RecordingSurface>(); }
};

TEST(VideoRenderer, ShowsDecodedVideoAndKeepsTheRecentFrames) {
  // Both renderer classes must behave alike, so each gets a fresh graph and source.
  for (const CLSID* renderer : {&CLSID_VideoMixingRenderer, &CLSID_VideoMixingRenderer9}) {
    IGraphBuilder* graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    IBaseFilter* vmr = Create<IBaseFilter>(*renderer, IID_IBaseFilter);
    // An 8 by 8 picture in YUY2 takes 2 bytes a pixel, which gives the 128 bytes per sample.
    TestSource* source = TestSource::Make(MEDIASUBTYPE_YUY2, 12, 128);
    graph->AddFilter(source, u"Source");
    graph->AddFilter(vmr, u"Renderer");
    IPin* input = nullptr;
    ASSERT_EQ(vmr->FindPin(u"VMR Input0", &input), S_OK);
    ASSERT_EQ(graph->Connect(source->GetPin(0), input), S_OK);

    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    ASSERT_EQ(control->Run(), S_OK);
    LONG code = 0;
    ASSERT_EQ(events->WaitForCompletion(10000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);

    IRecentVideoFrames* frames = nullptr;
    ASSERT_EQ(vmr->QueryInterface(IID_IRecentVideoFrames, reinterpret_cast<void**>(&frames)), S_OK);
    LONG count = 0;
    frames->GetFrameCount(&count);
    // The counter covers all 12 frames shown, while the list below is limited to kKeptFrames, with
    // the newest at the back.
    EXPECT_EQ(count, 12);
    std::vector<dshow::VideoFrame> recent;
    frames->GetRecentFrames(&recent);
    ASSERT_EQ(recent.size(), CVideoMixingRenderer::kKeptFrames);
    EXPECT_EQ(recent.back().data.size(), 128u);
    EXPECT_EQ(recent.back().data[0], 11);  // the last sample's first byte
    EXPECT_EQ(recent.back().subtype, MEDIASUBTYPE_YUY2);
    EXPECT_EQ(recent.back().width, 8);

    // The graph hands the renderer's size out.
    IBasicVideo2* video = nullptr;
    graph->QueryInterface(IID_IBasicVideo2, reinterpret_cast<void**>(&video));
    LONG width = 0, height = 0;
    EXPECT_EQ(video->GetVideoSize(&width, &height), S_OK);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);

    control->Stop();
    video->Release();
    frames->Release();
    events->Release();
    control->Release();
    input->Release();
    vmr->Release();
    source->Release();
    graph->Release();
  }
}

TEST(VideoRenderer, RefusesCompressedVideo) {
  IBaseFilter* vmr = Create<IBaseFilter>(CLSID_VideoMixingRenderer9, IID_IBaseFilter);
  TestSource* source = TestSource::Make(kSubtypeA, 1);
  IPin* input = nullptr;
  vmr->FindPin(u"VMR Input0", &input);
  // Connects pin to pin without a graph, so no converter can be inserted to rescue the connection.
  EXPECT_TRUE(FAILED(source->GetPin(0)->Connect(input, nullptr)));
  IBasicVideo2* video = nullptr;
  vmr->QueryInterface(IID_IBasicVideo2, reinterpret_cast<void**>(&video));
  LONG w, h;
  // The picture size comes from the connected media type, so without a connection there is none to
  // report.
  EXPECT_EQ(video->GetVideoSize(&w, &h), VFW_E_NOT_CONNECTED);
  video->Release();
  input->Release();
  source->Release();
  vmr->Release();
}

TEST(VideoRenderer, WindowCallsReachTheInstalledSurface) {
  // Must come before the renderer is created. The factory is cleared again further down, and the
  // renderer made in between keeps its recording surface.
  dshow::SetVideoWindowFactory(RecordingSurface::Make);
  IGraphBuilder* graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
  IVideoWindow* window = nullptr;
  // Without a renderer in the graph there is no window to drive.
  ASSERT_EQ(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window)), S_OK);
  // The graph itself supplies this interface and forwards the calls. The same pointer starts
  // working once a renderer has been added.
  EXPECT_EQ(window->put_Owner(0), E_NOINTERFACE);
  IBaseFilter* vmr = Create<IBaseFilter>(CLSID_VideoMixingRenderer9, IID_IBaseFilter);
  graph->AddFilter(vmr, u"Renderer");
  dshow::SetVideoWindowFactory(nullptr);

  const LONG childStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // The surface receives owner and style together, so setting the style alone is logged with the
  // current owner, 0.
  EXPECT_EQ(window->put_WindowStyle(childStyle), S_OK);
  // Not a real window: the recording surface just prints the number, and 0x1234 appears as 4660 in
  // the log.
  EXPECT_EQ(window->put_Owner(0x1234), S_OK);
  EXPECT_EQ(window->SetWindowPosition(10, 20, 320, 240), S_OK);
  LONG mode = 0;
  window->get_FullScreenMode(&mode);
  EXPECT_EQ(mode, OAFALSE);
  window->put_FullScreenMode(OATRUE);
  window->put_FullScreenMode(OAFALSE);
  window->put_Owner(0);
  LONG l, t, w, h;
  window->GetWindowPosition(&l, &t, &w, &h);
  // The width set earlier must survive the change to full screen and back.
  EXPECT_EQ(w, 320);
  // The comparison is exact, so the two getters must not reach the surface, and leaving full
  // screen must not send the position again.
  EXPECT_EQ(RecordingSurface::calls,
            (std::vector<std::string>{"owner 0 " + std::to_string(childStyle),
                                      "owner 4660 " + std::to_string(childStyle), "position 10,20,320,240",
                                      "full screen", "windowed", "owner 0 " + std::to_string(childStyle)}));
  window->Release();
  vmr->Release();
  graph->Release();
}

}  // namespace

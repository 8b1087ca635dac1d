/*
 * Builds player graphs from generated stream files, runs, stops and tears them down, and judges
 * them by return codes, by the filters found in the graph and by the frames counted at the
 * renderer named "Null". The fixture owns one CPlayerGraph, and its tests register the filters
 * before the first build. The live test with a board puts a scripted capture filter behind the
 * category search, so the build meets answers chosen per case. The last test needs no graph and
 * checks the bytes that SetEncoderRate writes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Applications/Player/PlayerGraph.h"
#include "Applications/Player/tests/PlayerFixtures.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/DirectShow/CBaseFilter.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

using namespace orvane_testing;

namespace {

class PlayerGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    CoInitialize(nullptr);
  }
  void TearDown() override {
    // The graph member outlives this method, so the graph is emptied here, while COM is still
    // initialised on the thread.
    graph.TearDownGraph();
    CoUninitialize();
  }

  // The file name is fixed, so a second call in one test overwrites the first file.
  QString StreamFile(int count) {
    const auto path = ztc::testing::WorkDir() / "clip.bin";
    WriteBytes(path, MakeStreamFile(count));
    return QString::fromStdString(path.string());
  }

  // Waits until the renderer has received at least `count` frames in all.
  bool WaitForFrames(long count) {
    // The count runs on over stops, so a wait for a second run has to ask for more than the total
    // before it.
    return ztc::ui::testing::ProcessEventsUntil([&] { return RenderedFrames(graph.filterGraph) >= count; });
  }

  ztc::ui::MessageBoxScript boxes;  // the filters' own boxes are recorded, not shown
  CPlayerGraph graph;
};

tGraphRequest FileRequest(const QString& path, int target = kTargetScreen) {
  tGraphRequest request;
  request.sourceKind = kSourceFile;
  request.sourceName = path;
  request.renderTarget = target;
  return request;
}

TEST_F(PlayerGraphTest, FileToTheScreenWithoutABoardPlaysThroughTheSoftwareDecoderAndAgainAfterAStop) {
  RegisterPlayerFilters();
  const tGraphRequest request = FileRequest(StreamFile(3));
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  EXPECT_TRUE(graph.IsBuilt());
  EXPECT_TRUE(graph.rotRegistered);
  EXPECT_EQ(0, graph.GetState());

  const auto filters = FiltersOf(graph.filterGraph);
  // A name that is not in the graph gives GUID_NULL, so a missing filter fails the comparison
  // instead of being passed over.
  auto classOf = [&](const std::string& name) {
    for (const auto& [n, clsid] : filters)
      if (n == name) return clsid;
    return GUID_NULL;
  };
  EXPECT_EQ(CLSID_StreamFileSource, classOf("Capture"));
  EXPECT_EQ(CLSID_SoftwareJ2kDecoder, classOf("Decoder"));
  EXPECT_EQ(CLSID_FormatConversionFilter, classOf("Maltrov"));
  EXPECT_EQ(CLSID_VideoMixingRenderer9, classOf("Null"));

  // A second run after a stop plays again.
  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(WaitForFrames(1));
  graph.StopAndRewind();
  // Read after the stop, so that frames arriving between the wait and the stop belong to the first
  // run and cannot pass for frames of the second.
  const long before = RenderedFrames(graph.filterGraph);

  // Statistics: the whole count since the run first, nothing new the second time.
  int frames = -1;
  // Both values start at -1, which the checks below reject, so a call that returned S_OK without
  // writing them would be noticed.
  float megabits = -1;
  ASSERT_EQ(S_OK, graph.GetStatistics(&frames, &megabits));
  EXPECT_GE(frames, 1);
  EXPECT_GT(megabits, 0.0f);
  // A call reports what came since the call before. The graph is stopped, so the second call finds
  // zero.
  ASSERT_EQ(S_OK, graph.GetStatistics(&frames, &megabits));
  EXPECT_EQ(0, frames);
  EXPECT_EQ(0.0f, megabits);

  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(WaitForFrames(before + 1));
  graph.StopAndRewind();
  EXPECT_GT(RenderedFrames(graph.filterGraph), before);

  tVideoSize size, aspect;
  ASSERT_EQ(S_OK, graph.GetVideoSize(&size, &aspect));
  EXPECT_GT(size.width, 0);
  EXPECT_GT(size.height, 0);
}

TEST_F(PlayerGraphTest, ToggleFullScreenTwiceReturnsTheVideoToItsWindow) {
  RegisterPlayerFilters();
  // Before a build there is no video to switch, which is answered with S_FALSE and not with an
  // error code.
  EXPECT_EQ(S_FALSE, graph.ToggleFullScreen());
  const tGraphRequest request = FileRequest(StreamFile(1));
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  CComPtr<IVideoWindow> window;
  ASSERT_EQ(S_OK, graph.GetVideoWindow(&window));
  LONG mode = 0;
  EXPECT_EQ(S_OK, graph.ToggleFullScreen());
  window->get_FullScreenMode(&mode);
  EXPECT_EQ(OATRUE, mode);
  EXPECT_EQ(S_OK, graph.ToggleFullScreen());
  window->get_FullScreenMode(&mode);
  EXPECT_EQ(OAFALSE, mode);
  EXPECT_EQ(E_POINTER, graph.GetVideoWindow(nullptr));
}

// In each case one value is unknown and the other is a named one, so the unknown value alone must
// cause the refusal. The same player takes all five requests, so a refused build must not stand in
// the way of the next.
TEST_F(PlayerGraphTest, RequestsOutsideTheKnownKindsAndTargetsFailAfterTheGraphManagerIsMade) {
  RegisterPlayerFilters();
  const QString file = StreamFile(1);
  struct Case {
    int kind;
    int target;
  } cases[] = {
      {1, kTargetScreen}, {3, kTargetScreen}, {5, kTargetBoard}, {kSourceFile, 3}, {kSourceFile, -1}};
  for (const Case& c : cases) {
    tGraphRequest request = FileRequest(file, c.target);
    request.sourceKind = c.kind;
    EXPECT_EQ(E_INVALIDARG, graph.BuildGraph(&request)) << c.kind << " " << c.target;
    EXPECT_FALSE(graph.IsBuilt());
    EXPECT_NE(nullptr, graph.filterGraph);
    EXPECT_FALSE(graph.rotRegistered);
  }
}

TEST_F(PlayerGraphTest, WithoutABoardLiveCaptureAndPlayingToTheBoardFailInTheCategorySearch) {
  RegisterPlayerFilters();
  tGraphRequest live;
  live.sourceKind = kSourceLive;
  // E_FAIL instead of E_INVALIDARG shows that the kind and the target were accepted and the build
  // got as far as looking for a filter.
  EXPECT_EQ(E_FAIL, graph.BuildGraph(&live));
  EXPECT_FALSE(graph.IsBuilt());
  const tGraphRequest board = FileRequest(StreamFile(1), kTargetBoard);
  EXPECT_EQ(E_FAIL, graph.BuildGraph(&board));
  EXPECT_FALSE(graph.IsBuilt());
  EXPECT_EQ(S_FALSE, graph.SetRate(4096));
}

TEST_F(PlayerGraphTest, WithoutTheSoftwareDecoderTheScreenGraphFailsInTheConnection) {
  RegisterPlayerFilters(/*withSoftwareDecoder=*/false);
  const tGraphRequest request = FileRequest(StreamFile(1));
  const HRESULT hr = graph.BuildGraph(&request);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_FALSE(graph.IsBuilt());
  // A failed build does not undo itself: the source made before the connection step is still held
  // until the graph is torn down.
  EXPECT_NE(nullptr, graph.source);
}

TEST_F(PlayerGraphTest, AFileThatCannotBeLoadedFailsTheBuild) {
  RegisterPlayerFilters();
  const tGraphRequest request =
      FileRequest(QString::fromStdString((ztc::testing::WorkDir() / "none.bin").string()));
  EXPECT_TRUE(FAILED(graph.BuildGraph(&request)));
  EXPECT_FALSE(graph.IsBuilt());
}

TEST_F(PlayerGraphTest, RecordingToAStreamFileAsksUntilAFileIsChosen) {
  RegisterPlayerFilters();
  ztc::ui::FileDialogScript dialogs;
  const auto output = ztc::testing::WorkDir() / "out.bin";
  // The queued answers are used up in order, one per dialog. Two cancels lead to two message boxes
  // and the third dialog delivers the name, hence 2 texts and 3 requests below.
  dialogs.QueueCancel();
  dialogs.QueueCancel();
  dialogs.QueueFileName(QString::fromStdString(output.string()));
  const tGraphRequest request = FileRequest(StreamFile(2), kTargetStreamFile);
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  const auto texts = boxes.Texts();
  ASSERT_EQ(2u, texts.size());
  EXPECT_EQ("You must select a file to save the stream to before you can proceed.", texts[0]);
  const auto requests = dialogs.Requests();
  ASSERT_EQ(3u, requests.size());
  EXPECT_FALSE(requests[0].open);
  EXPECT_EQ("bin", requests[0].defExt);
  EXPECT_EQ(DWORD(6), requests[0].flags);
  EXPECT_EQ("Bin Files (*.bin)|*.bin||", requests[0].filter);
  EXPECT_NE(nullptr, graph.fileSink);

  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(ztc::ui::testing::ProcessEventsUntil([&] { return ReadBytes(output).size() > 8; }));
  // The graph is torn down before the final read, so that the file is no longer being written
  // while its bytes are checked.
  graph.TearDownGraph();
  const auto written = ReadBytes(output);
  EXPECT_GT(written.size(), 8u);
  // A failed EXPECT does not end the test, so the size is tested again to keep memcmp within the
  // bytes read.
  if (written.size() >= 4) {
    EXPECT_EQ(0, std::memcmp(written.data(), "DUMP", 4));
  }
}

TEST_F(PlayerGraphTest, AnMxfFileToTheScreenPlaysThroughTheSoftwareDecoder) {
  RegisterPlayerFilters();
  const auto mxf = ztc::testing::CopyFixture("Filters/Corrasin/tests/data/testsrc_64x48_j2k.mxf");
  const tGraphRequest request = FileRequest(QString::fromStdString(mxf.string()));
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  ASSERT_EQ(S_OK, graph.RunGraph());
  EXPECT_TRUE(WaitForFrames(2));
}

// The renderer's frame with that number (counted from 0 since the renderer was made), when it is still kept.
std::vector<BYTE> RenderedFrame(IFilterGraph* graph, long number) {
  const auto kept = RecentFrames(graph);
  const long count = RenderedFrames(graph);
  // The kept frames are the last ones of the count. With 10 received and 4 kept, the list holds
  // frames 6 to 9: frame 8 gives 4 - (10 - 8) = 2, the third entry. Frame 5 gives -1 and frame 10
  // gives 4, both outside the list, so the result is empty.
  const long index = static_cast<long>(kept.size()) - (count - number);
  return index >= 0 && index < static_cast<long>(kept.size()) ? kept[static_cast<size_t>(index)]
                                                              : std::vector<BYTE>{};
}

TEST_F(PlayerGraphTest, StopThenPlayStartsAFileAgainFromItsFirstRecord) {
  RegisterPlayerFilters();
  const tGraphRequest request = FileRequest(StreamFile(40));
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(WaitForFrames(1));
  const std::vector<BYTE> first = RenderedFrame(graph.filterGraph, 0);
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(WaitForFrames(6));
  EXPECT_EQ(S_OK, graph.StopAndRewind());  // the file source takes the rewind
  const long stopped = RenderedFrames(graph.filterGraph);
  // Without this difference the last check would prove nothing, because a file that went on from
  // where it stopped could show the same picture.
  ASSERT_NE(first, RenderedFrame(graph.filterGraph, stopped - 1)) << "the file had moved on";

  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(WaitForFrames(stopped + 1));
  // Stopped again, the renderer keeps its frames still while they are read.
  EXPECT_EQ(S_OK, graph.StopAndRewind());
  // Frames are numbered from 0 across both runs, so the total at the stop is the number of the
  // next run's first frame: after 7 frames, numbers 0 to 6 are old and 7 is new.
  EXPECT_EQ(first, RenderedFrame(graph.filterGraph, stopped));
}

// The first run's statistics are never fetched. If they were carried over, the first call in the
// second run would report at least 12 frames; the limit of 6 leaves room for new frames that
// arrive before the call.
TEST_F(PlayerGraphTest, TheFirstStatisticsAfterStopAndPlayCountOnlyTheNewRun) {
  RegisterPlayerFilters();
  const tGraphRequest request = FileRequest(StreamFile(40));
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(WaitForFrames(12));
  graph.StopAndRewind();
  int frames = -1;
  float megabits = -1;
  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_EQ(S_OK, graph.GetStatistics(&frames, &megabits));
  EXPECT_LT(frames, 6) << "the first run's frames are not counted again";
  graph.StopAndRewind();
}

// A capture filter whose board answers as scripted.
class ScriptedCapture : public CBaseFilter, public ICaptureBoardSettings {
 public:
  // The constructor takes one reference on behalf of the creator, which the test gives back with
  // Release.
  ScriptedCapture() : CBaseFilter("Scripted capture", nullptr, &lock_, GUID_NULL) { NonDelegatingAddRef(); }
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
    // The base class is not told of the settings interface, so it has to be answered here before
    // the query is passed on.
    if (iid == IID_ICaptureBoardSettings)
      return GetInterface(static_cast<ICaptureBoardSettings*>(this), object);
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
  }
  int GetPinCount() override { return 0; }
  CBasePin* GetPin(int) override { return nullptr; }

  HRESULT GetEncoderParams(tCaptureBoardParms* parms) override {
    *parms = {};
    // The block has been cleared by now even when the scripted result is a failure.
    return readResult;
  }
  HRESULT SetEncoderParams(tCaptureBoardParms*) override {
    // Counted before the answer is given, so a refused write counts as well.
    ++blockWrites;
    return blockResult;
  }
  HRESULT SetVideoInMode(ULONG* connector) override {
    connectorSent = static_cast<LONG>(*connector);
    return connectorResult;
  }
  HRESULT GetChipRegisters(tChipRegisterBlock*) override { return E_NOTIMPL; }
  HRESULT SetChipRegisters(tChipRegisterBlock*) override { return E_NOTIMPL; }
  HRESULT GetVideoInMode(ULONG*) override { return E_NOTIMPL; }
  HRESULT GetI2C(tI2CAccess*) override { return E_NOTIMPL; }
  HRESULT SetI2C(tI2CAccess*) override { return E_NOTIMPL; }
  HRESULT GetReserved(BYTE*) override { return E_NOTIMPL; }
  HRESULT SetReserved(BYTE*) override { return E_NOTIMPL; }

  HRESULT readResult = S_OK, connectorResult = S_OK, blockResult = S_OK;
  // Stays -1 until a connector is sent, which tells "never sent" apart from connector 0.
  LONG connectorSent = -1;
  int blockWrites = 0;

 private:
  CCritSec lock_;
};

// A graph whose capture category holds the scripted filter and nothing else.
class ScriptedBoardGraph : public CPlayerGraph {
 public:
  // The pointer is borrowed: the test's own reference has to keep the filter alive for as long as
  // this graph exists.
  explicit ScriptedBoardGraph(ScriptedCapture* capture) : capture_(capture) {}
  HRESULT FindFilterInCategory(REFGUID category, IBaseFilter** filter) override {
    // The search for the board's output side ends here with E_FAIL, which is why even a fully
    // accepted live build fails in the test below.
    if (category != KSCATEGORY_CAPTURE) return E_FAIL;
    // The caller receives a reference of its own to release, so one is added before the pointer is
    // handed out.
    capture_->AddRef();
    *filter = capture_;
    return S_OK;
  }

 private:
  ScriptedCapture* capture_;
};

// Whichever call is refused, the other is still made: the connector arrives in all four cases, and
// a refused connector still goes with one block write. Only a block that could not be read is not
// written back, and that failure does not become the build's result.
TEST(PlayerLiveBuild, ARefusedConnectorOrBlockFailsTheBuildAndAnUnreadBlockStillSendsTheConnector) {
  ztc::ui::testing::UiApplication();
  CoInitialize(nullptr);
  // Differs from E_FAIL, so the build's result tells a refusal by the board from the failed
  // category search that follows.
  constexpr HRESULT kRefused = static_cast<HRESULT>(0x8007001F);
  const struct Case {
    const char* name;
    HRESULT read, connector, block;
    HRESULT build;  // the target's category search fails after a block was sent: E_FAIL
    int blockWrites;
  } cases[] = {
      {"all accepted", S_OK, S_OK, S_OK, E_FAIL, 1},
      {"connector refused", S_OK, kRefused, S_OK, kRefused, 1},
      {"block refused", S_OK, S_OK, kRefused, kRefused, 1},
      {"block unread", E_FAIL, S_OK, S_OK, E_FAIL, 0},
  };
  for (const Case& c : cases) {
    auto* capture = new ScriptedCapture;
    capture->readResult = c.read;
    capture->connectorResult = c.connector;
    capture->blockResult = c.block;
    {
      // The graph lives in an inner scope, so it is gone before the filter's records are read and
      // the test's reference is released.
      ScriptedBoardGraph graph(capture);
      tGraphRequest request;
      request.sourceKind = kSourceLive;
      request.renderTarget = kTargetBoard;
      request.inputConnector = 3;
      EXPECT_EQ(c.build, graph.BuildGraph(&request)) << c.name;
      EXPECT_FALSE(graph.IsBuilt()) << c.name;
    }
    EXPECT_EQ(3, capture->connectorSent) << c.name;
    EXPECT_EQ(c.blockWrites, capture->blockWrites) << c.name;
    capture->Release();
  }
  CoUninitialize();
}

// The top byte of a rate is replaced by 1 and the rest is kept: 0 becomes 0x01000000 and
// 0xFFFFFFFF becomes 0x01FFFFFF.
TEST(EncoderRate, KeepsTheLow24BitsAndSetsRateModeOneInBothRecords) {
  const ULONG rates[] = {0, 32768, 0xFFFFFF, 0x1234567, 0xFFFFFFFF};
  for (ULONG rate : rates) {
    tCaptureBoardParms parms;
    // A fill other than zero makes a stray write visible, even one that writes zeros.
    std::memset(&parms, 0xA5, sizeof parms);
    tCaptureBoardParms before = parms;
    SetEncoderRate(parms, rate);
    auto* bytes = reinterpret_cast<BYTE*>(&parms);
    auto* old = reinterpret_cast<BYTE*>(&before);
    for (size_t record : {size_t(1), size_t(241)}) {
      // The word is put together byte by byte, lowest byte first, because it starts at the odd
      // offsets 9 and 249. The last byte is widened first, so that the shift by 24 cannot run into
      // the sign bit of an int.
      const DWORD word = bytes[record + 8] | bytes[record + 9] << 8 | bytes[record + 10] << 16 |
                         static_cast<DWORD>(bytes[record + 11]) << 24;
      EXPECT_EQ((rate & 0xFFFFFF) | 0x01000000, word);
      // The checked word is copied into the old block, so the comparison after the loop covers all
      // the other bytes.
      std::memcpy(old + record + 8, bytes + record + 8, 4);
    }
    EXPECT_EQ(0, std::memcmp(&before, &parms, sizeof parms)) << "only the rate words change";
  }
}

}  // namespace

/*
 * Builds playback graphs from requests that pair a source kind with a render target, then checks
 * which filters the graph holds, how many frames reach the renderer and what a failed build leaves
 * behind. The fixture gives each test the UI application, COM, a recorder for message boxes and an
 * unbuilt graph. Tests that stream must process UI events while they wait, and they judge progress
 * by the renderer's frame count. The encoder rate test at the end needs no graph: it compares the
 * bytes of a parameter record before and after the call.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Applications/Player/PlayerGraph.h"
#include "Applications/Player/tests/PlayerFixtures.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/ComPtr.h"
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
    // The graph is a member, so its destructor runs only after this method. Interfaces it still
    // held then would be released after CoUninitialize, which is too late.
    graph.TearDownGraph();
    CoUninitialize();
  }

  // The name is fixed, so a test that needs two different files at the same time cannot get them
  // from here.
  QString StreamFile(int count) {
    const auto path = ztc::testing::WorkDir() / "clip.bin";
    WriteBytes(path, MakeStreamFile(count));
    return QString::fromStdString(path.string());
  }

  // Waits until the renderer has received at least `count` frames in all.
  bool WaitForFrames(long count) {
    // Without a renderer RenderedFrames gives -1, so a graph that lacks one does not pass even for
    // a count of 0.
    return ztc::ui::testing::ProcessEventsUntil([&] { return RenderedFrames(graph.filterGraph) >= count; });
  }

  ztc::ui::MessageBoxScript boxes;  // the filters' own boxes are recorded, not shown
  // Declared after the script and therefore destroyed before it, so the script is still there
  // while the graph goes.
  CPlayerGraph graph;
};

// Fields not set here keep the defaults of tGraphRequest.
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
  // An absent name gives GUID_NULL, so a missing filter shows up as a wrong class id in the checks
  // below.
  auto classOf = [&](const std::string& name) {
    for (const auto& [n, clsid] : filters)
      if (n == name) return clsid;
    return GUID_NULL;
  };
  EXPECT_EQ(CLSID_StreamFileSource, classOf("Capture"));
  EXPECT_EQ(CLSID_SoftwareJ2kDecoder, classOf("Decoder"));
  EXPECT_EQ(CLSID_FormatConversionFilter, classOf("Maltrov"));
  EXPECT_EQ(CLSID_VideoMixingRenderer9, classOf("Null"));

  // The file source loops over the file and keeps its file position across a stop (it offers no seeking),
  // so a second run goes on playing.
  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(WaitForFrames(1));
  graph.StopAndRewind();
  // Read after the stop, so late frames of the first run are already counted. Waiting for before +
  // 1 then proves that the second run delivered a frame of its own.
  const long before = RenderedFrames(graph.filterGraph);

  // Statistics: the whole count since the run first, nothing new the second time.
  int frames = -1;
  // Starting from -1 makes a call that leaves its outputs untouched fail the checks.
  float megabits = -1;
  ASSERT_EQ(S_OK, graph.GetStatistics(&frames, &megabits));
  EXPECT_GE(frames, 1);
  EXPECT_GT(megabits, 0.0f);
  // The graph is stopped, so no frame can arrive between the two calls and exact zeros can be
  // expected.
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
  // With no graph built there is no window to switch. The answer is S_FALSE, which SUCCEEDED
  // accepts, so a caller must compare with S_OK to know that the mode changed.
  EXPECT_EQ(S_FALSE, graph.ToggleFullScreen());
  const tGraphRequest request = FileRequest(StreamFile(1));
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  CComPtr<IVideoWindow> window;
  ASSERT_EQ(S_OK, graph.GetVideoWindow(&window));
  LONG mode = 0;
  EXPECT_EQ(S_OK, graph.ToggleFullScreen());
  window->get_FullScreenMode(&mode);
  // OATRUE is -1, the automation form of true, so a comparison with 1 would fail.
  EXPECT_EQ(OATRUE, mode);
  EXPECT_EQ(S_OK, graph.ToggleFullScreen());
  window->get_FullScreenMode(&mode);
  EXPECT_EQ(OAFALSE, mode);
  EXPECT_EQ(E_POINTER, graph.GetVideoWindow(nullptr));
}

TEST_F(PlayerGraphTest, RequestsOutsideTheKnownKindsAndTargetsFailAfterTheGraphManagerIsMade) {
  RegisterPlayerFilters();
  const QString file = StreamFile(1);
  // The first three rows have a source kind that is refused; the last two keep the file source and
  // give a target outside the known ones.
  struct Case {
    int kind;
    int target;
  } cases[] = {
      {1, kTargetScreen}, {3, kTargetScreen}, {5, kTargetBoard}, {kSourceFile, 3}, {kSourceFile, -1}};
  // One graph object serves all rows, so each refused build must leave it fit for the next
  // request.
  for (const Case& c : cases) {
    tGraphRequest request = FileRequest(file, c.target);
    request.sourceKind = c.kind;
    EXPECT_EQ(E_INVALIDARG, graph.BuildGraph(&request)) << c.kind << " " << c.target;
    EXPECT_FALSE(graph.IsBuilt());
    // The manager exists although the request was refused. A filterGraph that is not null is
    // therefore no sign of success; IsBuilt is.
    EXPECT_NE(nullptr, graph.filterGraph);
    EXPECT_FALSE(graph.rotRegistered);
  }
}

TEST_F(PlayerGraphTest, WithoutABoardLiveCaptureAndPlayingToTheBoardFailInTheCategorySearch) {
  RegisterPlayerFilters();
  tGraphRequest live;
  live.sourceKind = kSourceLive;
  EXPECT_EQ(E_FAIL, graph.BuildGraph(&live));
  EXPECT_FALSE(graph.IsBuilt());
  const tGraphRequest board = FileRequest(StreamFile(1), kTargetBoard);
  EXPECT_EQ(E_FAIL, graph.BuildGraph(&board));
  EXPECT_FALSE(graph.IsBuilt());
  // A rate without a built graph is answered with S_FALSE, not with an error.
  EXPECT_EQ(S_FALSE, graph.SetRate(4096));
}

TEST_F(PlayerGraphTest, WithoutTheSoftwareDecoderTheScreenGraphFailsInTheConnection) {
  RegisterPlayerFilters(/*withSoftwareDecoder=*/false);
  const tGraphRequest request = FileRequest(StreamFile(1));
  const HRESULT hr = graph.BuildGraph(&request);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_FALSE(graph.IsBuilt());
  // The source is still set after the failure, which shows that the build got past creating it.
  // The fixture's TearDownGraph clears what is left.
  EXPECT_NE(nullptr, graph.source);
}

TEST_F(PlayerGraphTest, AFileThatCannotBeLoadedFailsTheBuild) {
  RegisterPlayerFilters();
  // No code here writes none.bin, so the request itself is valid and only its file is missing.
  const tGraphRequest request =
      FileRequest(QString::fromStdString((ztc::testing::WorkDir() / "none.bin").string()));
  EXPECT_TRUE(FAILED(graph.BuildGraph(&request)));
  EXPECT_FALSE(graph.IsBuilt());
}

TEST_F(PlayerGraphTest, RecordingToAStreamFileAsksUntilAFileIsChosen) {
  RegisterPlayerFilters();
  // The dialogs open inside BuildGraph, so the script and its answers must be in place before the
  // build: two cancels, then a name.
  ztc::ui::FileDialogScript dialogs;
  const auto output = ztc::testing::WorkDir() / "out.bin";
  dialogs.QueueCancel();
  dialogs.QueueCancel();
  dialogs.QueueFileName(QString::fromStdString(output.string()));
  const tGraphRequest request = FileRequest(StreamFile(2), kTargetStreamFile);
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  const auto texts = boxes.Texts();
  // Each cancel costs one message and one more dialog, so two cancels make two messages and three
  // dialogs.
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
  // The graph is taken down before the file is read for the comparison, so the sink is no longer
  // writing to it.
  graph.TearDownGraph();
  const auto written = ReadBytes(output);
  EXPECT_GT(written.size(), 8u);
  // EXPECT_GT does not end the test, so this check keeps memcmp from reading past the end of a
  // short file.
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

TEST(EncoderRate, KeepsTheLow24BitsAndSetsRateModeOneInBothRecords) {
  const ULONG rates[] = {0, 32768, 0xFFFFFF, 0x1234567, 0xFFFFFFFF};
  for (ULONG rate : rates) {
    tCaptureBoardParms parms;
    // The fill pattern makes a write to any other byte visible, unless it happens to write 0xA5.
    std::memset(&parms, 0xA5, sizeof parms);
    tCaptureBoardParms before = parms;
    SetEncoderRate(parms, rate);
    auto* bytes = reinterpret_cast<BYTE*>(&parms);
    auto* old = reinterpret_cast<BYTE*>(&before);
    // The two records start at bytes 1 and 241, so their rate words lie at bytes 9 to 12 and 249
    // to 252. They are not aligned, hence the assembly from single bytes, lowest first.
    for (size_t record : {size_t(1), size_t(241)}) {
      const DWORD word = bytes[record + 8] | bytes[record + 9] << 8 | bytes[record + 10] << 16 |
                         static_cast<DWORD>(bytes[record + 11]) << 24;
      // For example 32768 (0x8000) becomes 0x01008000, and 0xFFFFFFFF loses its top byte and
      // becomes 0x01FFFFFF.
      EXPECT_EQ((rate & 0xFFFFFF) | 0x01000000, word);
      // Copies the new word into the old image, so the final comparison covers all bytes except
      // the two rate words.
      std::memcpy(old + record + 8, bytes + record + 8, 4);
    }
    EXPECT_EQ(0, std::memcmp(&before, &parms, sizeof parms)) << "only the rate words change";
  }
}

}  // namespace

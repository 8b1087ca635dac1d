// The player's graphs on the simulated board: live capture to the screen and to the board, and a stream
// file to the board. The machine description names the boards; the driver, the proxy extensions and the
// stream filters are installed in the test's system root as the installation does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "Applications/Player/PlayerDlg.h"
#include "Applications/Player/PlayerGraph.h"
#include "Applications/Player/RateControlBar.h"
#include "Applications/Player/Resource.h"
#include "Applications/Player/tests/PlayerFixtures.h"
#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Nasprel/tests/ChildProcess.h"
#include "Filters/Nasprel/tests/NetPortLock.h"
#include "Include/BoardProperties.h"
#include "Include/BoardSettings.h"
#include "Platform/Board/BoardRegistry.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/Com/Guid.h"
#include "Platform/DirectShow/Qt/QtVideoWindow.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/Net/Socket.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

using namespace orvane_testing;

namespace {

DWORD RateWord(const tZtcKelEncoderType2Parms& record) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&record);
  return bytes[8] | bytes[9] << 8 | bytes[10] << 16 | static_cast<DWORD>(bytes[11]) << 24;
}

class PlayerBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    std::ofstream(ztc::testing::SystemRoot() / "machine.txt") << "board two-chip-sd\n";
    tressil::testing::WriteFirmwareFile("encType2.kel", tressil::testing::RawEncoderImage());
    tressil::testing::WriteFirmwareFile("decType2.kel", tressil::testing::RawDecoderImage());
    CoInitialize(nullptr);
    RegisterPlayerFilters();
    for (const char* plugin : {"Quorrel.so", "Pellor.so", "Cabrix.so"})
      ASSERT_EQ(ztc::testing::RegisterPlugin(plugin), S_OK) << plugin;
  }
  void TearDown() override {
    graph.TearDownGraph();
    ztc::ks::ShutdownDevices();
    CoUninitialize();
  }

  board::EvaluationBoard& Board() { return *board::LiveBoard(0); }
  std::uint64_t Shown() { return Board().DefaultVideoSink()->Count(); }
  bool WaitForShown(std::uint64_t count) {
    return ztc::ui::testing::ProcessEventsUntil([&] { return Shown() >= count; });
  }
  bool WaitForRendered(long count) {
    return ztc::ui::testing::ProcessEventsUntil([&] { return RenderedFrames(graph.filterGraph) >= count; });
  }

  tGraphRequest LiveRequest(int target) {
    tGraphRequest request;
    request.sourceKind = kSourceLive;
    request.renderTarget = target;
    request.inputConnector = 1;
    request.rate = 40000;
    request.videoFormat = 0;  // NTSC
    request.vClockPositive = true;
    return request;
  }

  // The capture filter's encoder block as the board holds it now.
  tCaptureBoardParms CaptureBlock() { return CaptureBlock(graph); }
  static tCaptureBoardParms CaptureBlock(CPlayerGraph& live) {
    tCaptureBoardParms parms{};
    CComPtr<ICaptureBoardSettings> settings;
    EXPECT_EQ(S_OK,
              live.source->QueryInterface(IID_ICaptureBoardSettings, reinterpret_cast<void**>(&settings)));
    if (settings) {
      EXPECT_EQ(S_OK, settings->GetEncoderParams(&parms));
    }
    return parms;
  }

  ztc::ui::MessageBoxScript boxes;
  CPlayerGraph graph;
};

TEST_F(PlayerBoardTest, LiveCaptureReachesTheScreenTakesANewRateAndStopsCleanly) {
  tGraphRequest request = LiveRequest(kTargetScreen);
  request.preferSoftwareDecoder = true;
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  EXPECT_TRUE(graph.IsBuilt());

  // The request's choices are in both encoder records before the graph runs.
  tCaptureBoardParms parms = CaptureBlock();
  for (const tZtcKelEncoderType2Parms& record : parms.encoder) {
    EXPECT_EQ(0, record.videoMode);
    EXPECT_EQ(0x01000000u | 40000u, RateWord(record));
    EXPECT_EQ(1, reinterpret_cast<const BYTE*>(&record)[13] & 1);
  }

  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(WaitForRendered(3)) << RenderedFrames(graph.filterGraph);
  const auto frames = RecentFrames(graph.filterGraph);
  ASSERT_FALSE(frames.empty());
  EXPECT_FALSE(frames.back().empty());

  // A rate pushed while the capture runs reaches both records; the capture goes on.
  EXPECT_EQ(S_OK, graph.SetRate(0x1234567));
  parms = CaptureBlock();
  for (const tZtcKelEncoderType2Parms& record : parms.encoder) EXPECT_EQ(0x01234567u, RateWord(record));
  const long beforeStop = RenderedFrames(graph.filterGraph);
  ASSERT_TRUE(WaitForRendered(beforeStop + 2));

  // Pause holds the capture, and it goes on from there.
  ASSERT_EQ(S_OK, graph.PauseGraph());
  EXPECT_EQ(1, graph.GetState());
  const long paused = RenderedFrames(graph.filterGraph);
  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(WaitForRendered(paused + 2));

  // Stop leaves the chips ready for the next run.
  graph.StopAndRewind();
  EXPECT_EQ(0, graph.GetState());
  const long stopped = RenderedFrames(graph.filterGraph);
  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(WaitForRendered(stopped + 2));
  graph.StopAndRewind();

  // The teardown gives the board's chips back: a new live graph claims them again.
  graph.TearDownGraph();
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  ASSERT_EQ(S_OK, graph.RunGraph());
  EXPECT_TRUE(WaitForRendered(1));
}

TEST_F(PlayerBoardTest, LiveCaptureToTheBoardShowsOnItsVideoOutput) {
  const tGraphRequest request = LiveRequest(kTargetBoard);
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  const auto filters = FiltersOf(graph.filterGraph);
  ASSERT_EQ(2u, filters.size());
  const std::uint64_t before = Shown();
  ASSERT_EQ(S_OK, graph.RunGraph());
  EXPECT_TRUE(WaitForShown(before + 3)) << Shown() - before;
  graph.StopAndRewind();
  EXPECT_EQ(0, graph.GetState());
}

TEST_F(PlayerBoardTest, WithTwoBoardsTheLiveGraphTakesTheFirstBoardForBoth) {
  std::ofstream(ztc::testing::SystemRoot() / "machine.txt") << "board two-chip-sd\nboard two-chip-sd\n";
  const tGraphRequest request = LiveRequest(kTargetBoard);
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  ASSERT_NE(nullptr, board::LiveBoard(1));
  const std::uint64_t before = Shown();
  ASSERT_EQ(S_OK, graph.RunGraph());
  EXPECT_TRUE(WaitForShown(before + 3)) << Shown() - before;
  graph.StopAndRewind();
  EXPECT_EQ(0u, board::LiveBoard(1)->DefaultVideoSink()->Count());
}

TEST_F(PlayerBoardTest, LiveCaptureToAStreamFileKeepsTheCapturedFields) {
  ztc::ui::FileDialogScript dialogs;
  const auto output = ztc::testing::WorkDir() / "live.bin";
  dialogs.QueueFileName(QString::fromStdString(output.string()));
  const tGraphRequest request = LiveRequest(kTargetStreamFile);
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(ztc::ui::testing::ProcessEventsUntil([&] { return ReadBytes(output).size() > 4096; }));
  graph.TearDownGraph();
  const auto written = ReadBytes(output);
  ASSERT_GT(written.size(), 24u);
  EXPECT_EQ(0, std::memcmp(written.data(), "DUMP", 4));
  // The first record holds a field as the board sends it, behind its 16-byte header.
  const DWORD length =
      DWORD(written[12]) << 24 | DWORD(written[13]) << 16 | DWORD(written[14]) << 8 | written[15];
  EXPECT_GT(length, 16u);
  EXPECT_LE(16u + length, written.size());
}

TEST_F(PlayerBoardTest, AStreamFileToTheBoardShowsOnItsVideoOutput) {
  const auto path = ztc::testing::WorkDir() / "clip.bin";
  WriteBytes(path, MakeStreamFile(3, /*videoMode=*/0));
  tGraphRequest request;
  request.sourceKind = kSourceFile;
  request.sourceName = QString::fromStdString(path.string());
  request.renderTarget = kTargetBoard;
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));

  // A stream file leaves the decoder records as they are.
  CComPtr<IBaseFilter> renderer;
  ASSERT_EQ(S_OK, graph.filterGraph->FindFilterByName(u"Null", &renderer));
  CComPtr<IRenderBoardSettings> settings;
  ASSERT_EQ(S_OK, renderer->QueryInterface(IID_IRenderBoardSettings, reinterpret_cast<void**>(&settings)));
  tRenderBoardParms records{};
  ASSERT_EQ(S_OK, settings->GetDecoderParams(&records));
  EXPECT_EQ(0, reinterpret_cast<const BYTE*>(&records)[4]);

  const std::uint64_t before = Shown();
  ASSERT_EQ(S_OK, graph.RunGraph());
  EXPECT_TRUE(WaitForShown(before + 4)) << Shown() - before;
  graph.StopAndRewind();
  EXPECT_EQ(0, graph.GetState());
}

TEST_F(PlayerBoardTest, ANetworkStreamToTheBoardShowsOnItsVideoOutput) {
  AfxSocketInit();
  NetPortLock ports;
  const auto file = ztc::testing::WorkDir() / "sent.bin";
  WriteBytes(file, MakeStreamFile(3, 8));  // deinterlaced NTSC frames travel unchanged
  constexpr int kPacketSize = 16334;
  net_testing::ChildProcess sender((ztc::testing::BinaryDir() / "nasprel_test_sender").string(),
                                   {"8", "0", "0", "0", std::to_string(kPacketSize), file.string()});
  ASSERT_TRUE(sender.Started());
  ASSERT_EQ("running", sender.ReadLine());
  tGraphRequest request;
  request.sourceKind = kSourceNetwork;
  request.sourceName = "127.0.0.1";
  request.packetSize = kPacketSize;
  request.renderTarget = kTargetBoard;
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  const std::uint64_t before = Shown();
  ASSERT_EQ(S_OK, graph.RunGraph());
  sender.Send("go");
  EXPECT_TRUE(WaitForShown(before + 3)) << Shown() - before;
  graph.TearDownGraph();
  sender.Send("stop");
  EXPECT_EQ("stopped", sender.ReadLine());
  EXPECT_EQ(0, sender.Wait());
}

TEST_F(PlayerBoardTest, AnMxfFileToTheBoardSelectsTheOutputsOfBothDecoderRecords) {
  const auto mxf = ztc::testing::CopyFixture("Filters/Corrasin/tests/data/testsrc_64x48_j2k.mxf");
  tGraphRequest request;
  request.sourceKind = kSourceFile;
  request.sourceName = QString::fromStdString(mxf.string());
  request.renderTarget = kTargetBoard;
  graph.BuildGraph(&request);
  CComPtr<IBaseFilter> renderer;
  ASSERT_EQ(S_OK, graph.filterGraph->FindFilterByName(u"Null", &renderer));
  CComPtr<IRenderBoardSettings> settings;
  ASSERT_EQ(S_OK, renderer->QueryInterface(IID_IRenderBoardSettings, reinterpret_cast<void**>(&settings)));
  tRenderBoardParms records{};
  ASSERT_EQ(S_OK, settings->GetDecoderParams(&records));
  EXPECT_EQ(2, reinterpret_cast<const BYTE*>(&records)[4]);
  EXPECT_EQ(1, reinterpret_cast<const BYTE*>(&records)[16]);
}

// The board's codec filter decodes each captured NTSC field into 720 x 243 lines of YUY2 (349920 bytes)
// under an output format of 720 x 244; Maltrov passes the lines the sample holds on to the renderer.
TEST_F(PlayerBoardTest, LiveCaptureReachesTheScreenThroughTheBoardsCodec) {
  const tGraphRequest request = LiveRequest(kTargetScreen);
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  const auto filters = FiltersOf(graph.filterGraph);
  for (const auto& [name, clsid] : filters) {
    if (name == "Null") {
      EXPECT_EQ(CLSID_VideoMixingRenderer, clsid);
    }
  }
  ASSERT_EQ(S_OK, graph.RunGraph());
  EXPECT_TRUE(WaitForRendered(2)) << RenderedFrames(graph.filterGraph);
}

}  // namespace

namespace {

// The main window with a board: the live capture command, Play, a rate from the rate bar, Stop.
class PlayerBoardDialog : public PlayerBoardTest {
 protected:
  void SetUp() override {
    PlayerBoardTest::SetUp();
    dshow::qt::InstallVideoWindow();
    dialog_ = std::make_unique<CPlayerDlg>();
    ASSERT_TRUE(dialog_->Create());
  }
  void TearDown() override {
    dialog_.reset();
    PlayerBoardTest::TearDown();
  }
  // Presses a button of the next modal dialog once it shows.
  static void PressInNextModal(int id) {
    QTimer::singleShot(0, [id] {
      if (auto* dlg = dynamic_cast<CDialog*>(QApplication::activeModalWidget()))
        dlg->GetDlgItemAs<QPushButton>(id)->click();
    });
  }

  std::unique_ptr<CPlayerDlg> dialog_;
};

TEST_F(PlayerBoardDialog, LiveCaptureWaitsForPlayAndTakesTheRateBarsRate) {
  CPlayerDlg& dialog = *dialog_;
  EXPECT_TRUE(dialog.boardPresent);
  EXPECT_FALSE(dialog.preferSoftwareDecoder);
  dialog.OnMenuOpening();
  EXPECT_TRUE(dialog.MenuItem(ID_LIVE_CAPTURE)->isEnabled());
  EXPECT_TRUE(dialog.MenuItem(ID_PLAY_TO_BOARD)->isEnabled());
  PressInNextModal(IDOK);
  dialog.OnCommand(ID_LIVE_CAPTURE);
  ASSERT_TRUE(dialog.graph.IsBuilt()) << (boxes.Texts().empty() ? "" : boxes.Texts()[0].toStdString());
  EXPECT_TRUE(dialog.liveCapture);
  EXPECT_EQ(0, dialog.graph.GetState());
  EXPECT_FALSE(dialog.RateBar()->Slider()->isEnabled());

  dialog.OnCommand(ID_PLAY);
  EXPECT_EQ("Playing", dialog.StatusText());
  EXPECT_TRUE(dialog.RateBar()->Slider()->isEnabled());
  ASSERT_TRUE(
      ztc::ui::testing::ProcessEventsUntil([&] { return RenderedFrames(dialog.graph.filterGraph) >= 3; }));

  dialog.RateBar()->SetRate(20000, 0);
  dialog.RateSliderHook();
  for (const tZtcKelEncoderType2Parms& record : CaptureBlock(dialog.graph).encoder)
    EXPECT_EQ(0x01000000u | dialog.RateBar()->Rate(), RateWord(record));

  dialog.OnCommand(ID_STOP);
  EXPECT_EQ("Stopped", dialog.StatusText());
  EXPECT_EQ(0, dialog.graph.GetState());
  EXPECT_FALSE(dialog.RateBar()->Slider()->isEnabled());
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0].toStdString();
}

// An installation whose registry names a plug-in file that is not there (removed, or built elsewhere): the
// player finds no board, and the system log names the file and why it did not load.
TEST_F(PlayerBoardTest, AMissingPluginFileIsNamedWhenThePlayerStarts) {
  const std::string missing = (ztc::testing::SystemRoot() / "gone" / "Pellor.so").string();
  HKEY key = nullptr;
  ASSERT_EQ(
      RegOpenKeyEx(HKEY_CLASSES_ROOT,
                   ("CLSID\\" + com::GuidToString(KSPROPSETID_RenderBoard) + "\\InprocServer32").c_str(), 0,
                   KEY_ALL_ACCESS, &key),
      ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                          static_cast<DWORD>(missing.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);

  ::testing::internal::CaptureStderr();
  auto dialog = std::make_unique<CPlayerDlg>();
  ASSERT_TRUE(dialog->Create());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(dialog->boardPresent);
  EXPECT_NE(log.find("the plug-in \"" + missing + "\" registered for class " +
                     com::GuidToString(KSPROPSETID_RenderBoard) + " cannot be loaded: " + missing +
                     ": cannot open shared object file: No such file or directory\n"),
            std::string::npos)
      << log;
}

}  // namespace

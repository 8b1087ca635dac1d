// The player's graphs on the simulated board: live capture to the screen and to the board, and a stream
// file to the board. The machine description names the boards; the driver, the proxy extensions and the
// stream filters are installed in the test's system root as the installation does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "Applications/Player/PlayerDlg.h"
#include "Applications/Player/PlayerGraph.h"
#include "Applications/Player/RateControlBar.h"
#include "Applications/Player/Resource.h"
#include "Applications/Player/UrlEntryDialog.h"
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

// Reads bytes 8 to 11 of an encoder record as one little-endian number: 40 9C 00 01 gives
// 0x01009C40. The top byte is widened to DWORD first so that its shift cannot reach the sign bit
// of an int.
DWORD RateWord(const tZtcKelEncoderType2Parms& record) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&record);
  return bytes[8] | bytes[9] << 8 | bytes[10] << 16 | static_cast<DWORD>(bytes[11]) << 24;
}

class PlayerBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    tressil::testing::WriteMachineDescription(MachineDescription());
    tressil::testing::WriteRawFirmware();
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

  virtual const char* MachineDescription() const { return "board two-chip-sd\n"; }
  board::EvaluationBoard& Board() { return *board::LiveBoard(0); }
  std::uint64_t Shown() { return Board().DefaultVideoSink()->Count(); }
  bool WaitForShown(std::uint64_t count) {
    return ztc::ui::testing::ProcessEventsUntil([&] { return Shown() >= count; });
  }
  bool WaitForRendered(long count) {
    return ztc::ui::testing::ProcessEventsUntil([&] { return RenderedFrames(graph.filterGraph) >= count; });
  }

  // A live NTSC request at 40000 bytes a field, about 18.3 megabits per second. The decoder
  // preference keeps its default, and a test that wants the software decoder sets it afterwards.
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
  // Takes the graph as a parameter so that the dialog tests can pass the window's own graph. The
  // checks are EXPECT because ASSERT cannot be used in a function that returns a value; if the
  // interface is missing the caller gets a zeroed block.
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

  // Declared before the graph, so it exists for as long as the graph does and can take message
  // boxes raised during its destruction.
  ztc::ui::MessageBoxScript boxes;
  CPlayerGraph graph;
};

// Takes one graph through run, rate change, pause, stop and rebuild. Each stage waits for frames
// beyond a count taken at its start, so frames of an earlier stage cannot make it pass.
TEST_F(PlayerBoardTest, LiveCaptureReachesTheScreenTakesANewRateAndStopsCleanly) {
  tGraphRequest request = LiveRequest(kTargetScreen);
  request.preferSoftwareDecoder = true;
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  EXPECT_TRUE(graph.IsBuilt());

  // The request's choices are in both encoder records before the graph runs.
  tCaptureBoardParms parms = CaptureBlock();
  for (const tZtcKelEncoderType2Parms& record : parms.encoder) {
    EXPECT_EQ(0, record.videoMode);
    // The word is the rate with bit 24 set: 40000 is 0x9C40, so 0x01009C40 is expected.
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
  // This rate already contains bit 24, so the expected word equals the rate itself.
  for (const tZtcKelEncoderType2Parms& record : parms.encoder) EXPECT_EQ(0x01234567u, RateWord(record));
  const long beforeStop = RenderedFrames(graph.filterGraph);
  ASSERT_TRUE(WaitForRendered(beforeStop + 2));

  // Pause holds the capture, and it goes on from there.
  ASSERT_EQ(S_OK, graph.PauseGraph());
  // GetState gives 1 for a paused graph and 0 for a stopped one.
  EXPECT_EQ(1, graph.GetState());
  const long paused = RenderedFrames(graph.filterGraph);
  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(WaitForRendered(paused + 2));

  // Stop leaves the chips ready for the next run.
  graph.StopAndRewind();
  EXPECT_EQ(0, graph.GetState());
  // The renderer stays in the graph across a stop, so the next wait is relative to this count and
  // not to zero.
  const long stopped = RenderedFrames(graph.filterGraph);
  ASSERT_EQ(S_OK, graph.RunGraph());
  ASSERT_TRUE(WaitForRendered(stopped + 2));
  graph.StopAndRewind();

  // The teardown gives the board's chips back: a new live graph claims them again.
  graph.TearDownGraph();
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  ASSERT_EQ(S_OK, graph.RunGraph());
  // The count now comes from the rebuilt graph, so a single frame shows that the capture works
  // again.
  EXPECT_TRUE(WaitForRendered(1));
}

TEST_F(PlayerBoardTest, LiveCaptureToTheBoardShowsOnItsVideoOutput) {
  const tGraphRequest request = LiveRequest(kTargetBoard);
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  const auto filters = FiltersOf(graph.filterGraph);
  // Two filters mean that the capture source feeds the board's renderer with no decoder between
  // them.
  ASSERT_EQ(2u, filters.size());
  // The count is taken between build and run, so that only pictures shown after this point satisfy
  // the wait.
  const std::uint64_t before = Shown();
  ASSERT_EQ(S_OK, graph.RunGraph());
  EXPECT_TRUE(WaitForShown(before + 3)) << Shown() - before;
  graph.StopAndRewind();
  EXPECT_EQ(0, graph.GetState());
}

TEST_F(PlayerBoardTest, WithTwoBoardsTheLiveGraphTakesTheFirstBoardForBoth) {
  tressil::testing::WriteMachineDescription("board two-chip-sd\nboard two-chip-sd\n");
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
  // The name is queued before the build because BuildGraph itself asks for the output file.
  dialogs.QueueFileName(QString::fromStdString(output.string()));
  const tGraphRequest request = LiveRequest(kTargetStreamFile);
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  ASSERT_EQ(S_OK, graph.RunGraph());
  // The file is polled while the capture is still writing it; ReadBytes gives an empty result as
  // long as it cannot be opened.
  ASSERT_TRUE(ztc::ui::testing::ProcessEventsUntil([&] { return ReadBytes(output).size() > 4096; }));
  graph.TearDownGraph();
  // Read again after the teardown, when the graph no longer writes to the file.
  const auto written = ReadBytes(output);
  // More than 24 bytes guarantees that the length bytes at 12 to 15 can be read below.
  ASSERT_GT(written.size(), 24u);
  EXPECT_EQ(0, std::memcmp(written.data(), "DUMP", 4));
  // The first record holds a field as the board sends it, behind its 16-byte header.
  const DWORD length =
      DWORD(written[12]) << 24 | DWORD(written[13]) << 16 | DWORD(written[14]) << 8 | written[15];
  // The length was assembled with the high byte first: bytes 00 00 9C 40 read as 40000.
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
  EXPECT_EQ(S_OK, graph.StopAndRewind());  // the rewind reaches the file source through the render filter
  EXPECT_EQ(0, graph.GetState());
}

TEST_F(PlayerBoardTest, ANetworkStreamToTheBoardShowsOnItsVideoOutput) {
  AfxSocketInit();
  // Held to the end of the test, so it covers both the sender process and the receiving graph.
  NetPortLock ports;
  const auto file = ztc::testing::WorkDir() / "sent.bin";
  WriteBytes(file, MakeStreamFile(3, 8));  // deinterlaced NTSC frames travel unchanged
  // Sender and request must use the same packet size, so both take it from here.
  constexpr int kPacketSize = 16334;
  net_testing::ChildProcess sender((ztc::testing::BinaryDir() / "nasprel_test_sender").string(),
                                   {"8", "0", "0", "0", std::to_string(kPacketSize), file.string()});
  ASSERT_TRUE(sender.Started());
  // Waiting for this line makes sure the sender has started before the graph is built.
  ASSERT_EQ("running", sender.ReadLine());
  tGraphRequest request;
  request.sourceKind = kSourceNetwork;
  request.sourceName = "127.0.0.1";
  request.packetSize = kPacketSize;
  request.renderTarget = kTargetBoard;
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  const std::uint64_t before = Shown();
  ASSERT_EQ(S_OK, graph.RunGraph());
  // Sent only once the graph runs, so the receiver is in place before the first picture leaves.
  sender.Send("go");
  EXPECT_TRUE(WaitForShown(before + 3)) << Shown() - before;
  // The receiver goes away before the sender is told to stop; the reply and the exit code then
  // show that the sender ended in order.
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
  // The result of the build is not part of this test. What counts is that the renderer is in the
  // graph and that its records carry the selection; nothing is run.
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
  // The loop passes when no filter has this name, but RenderedFrames then returns -1 and the wait
  // below fails.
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

// The test pattern's bars from the left, before they scroll: white, yellow, cyan, green, magenta, red, blue,
// black. A pixel's bar by its hue, or by its lightness where it has no colour.
int BarOf(QRgb pixel) {
  const QColor colour(pixel);
  if (colour.value() < 60) return 7;  // the hue of a dark pixel is noise
  if (colour.hsvSaturation() < 80) return colour.value() > 120 ? 0 : 7;
  static constexpr int kHues[6] = {60, 180, 120, 300, 0, 240};
  int best = 1, distance = 360;
  for (int i = 0; i < 6; ++i) {
    const int d = std::abs(colour.hsvHue() - kHues[i]);
    if (std::min(d, 360 - d) < distance) {
      distance = std::min(d, 360 - d);
      best = i + 1;
    }
  }
  return best;
}

struct BarRun {
  int bar;
  int width;
};

// The bars along one line of the area: runs of one bar, runs of a few pixels (edges) left out.
std::vector<BarRun> BarsAlong(const QImage& image, const QRect& area, int y) {
  std::vector<BarRun> runs;
  for (int x = area.left(); x <= area.right(); ++x) {
    const int bar = BarOf(image.pixel(x, y));
    if (!runs.empty() && runs.back().bar == bar) {
      ++runs.back().width;
    } else {
      runs.push_back({bar, 1});
    }
  }
  std::vector<BarRun> kept;
  for (const BarRun& run : runs) {
    if (run.width < 4) continue;
    if (!kept.empty() && kept.back().bar == run.bar) {
      kept.back().width += run.width;
    } else {
      kept.push_back(run);
    }
  }
  return kept;
}

double MeanLightness(const QImage& image, const QRect& area) {
  double sum = 0;
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x, ++count) sum += QColor(image.pixel(x, y)).lightness();
  return count ? sum / count : 0;
}

// The main window with a board: the live capture command, Play, a rate from the rate bar, Stop.
class PlayerBoardDialog : public PlayerBoardTest {
 protected:
  // The base must go first: the window needs the application object, COM and the registered
  // filters. That is also why the dialog is a pointer and not a plain member.
  void SetUp() override {
    PlayerBoardTest::SetUp();
    dshow::qt::InstallVideoWindow();
    dialog_ = std::make_unique<CPlayerDlg>();
    ASSERT_TRUE(dialog_->Create());
  }
  // The window is destroyed first, because its graph holds filters that must be gone before the
  // devices and COM shut down.
  void TearDown() override {
    dialog_.reset();
    PlayerBoardTest::TearDown();
  }
  // Presses a button of the next modal dialog once it shows.
  static void PressInNextModal(int id) {
    // Call this before the command that opens the dialog. The timer fires inside the modal
    // dialog's own event loop, while OnCommand is still waiting for it to close.
    QTimer::singleShot(0, [id] {
      if (auto* dlg = dynamic_cast<CDialog*>(QApplication::activeModalWidget()))
        dlg->GetDlgItemAs<QPushButton>(id)->click();
    });
  }

  void PreferSoftwareDecoder(bool software) {
    if (dialog_->preferSoftwareDecoder != software) dialog_->OnCommand(ID_PREFER_SOFTWARE_DECODER);
  }
  void PlayLive() {
    PressInNextModal(IDOK);
    dialog_->OnCommand(ID_LIVE_CAPTURE);
    dialog_->OnCommand(ID_PLAY);
  }
  void PlayFile(const std::filesystem::path& path) {
    files.QueueFileName(QString::fromStdString(path.string()));
    dialog_->OnCommand(ID_FILE_OPEN);
  }
  void PlayNetwork() {
    QTimer::singleShot(0, [] {
      if (auto* dlg = dynamic_cast<CUrlEntryDialog*>(QApplication::activeModalWidget())) {
        dlg->GetDlgItemAs<QComboBox>(IDC_URL)->setEditText("127.0.0.1");
        dlg->GetDlgItemAs<QPushButton>(IDOK)->click();
      }
    });
    dialog_->OnCommand(ID_OPEN_IP);
  }
  // A stream file of the board's own NTSC fields, recorded from its live capture.
  std::filesystem::path RecordFields() {
    const auto path = ztc::testing::WorkDir() / "fields.bin";
    files.QueueFileName(QString::fromStdString(path.string()));
    const tGraphRequest request = LiveRequest(kTargetStreamFile);
    EXPECT_EQ(S_OK, graph.BuildGraph(&request));
    EXPECT_EQ(S_OK, graph.RunGraph());
    EXPECT_TRUE(ztc::ui::testing::ProcessEventsUntil([&] { return ReadBytes(path).size() > 400000; }));
    graph.TearDownGraph();
    return path;
  }

  // Waits for the picture in the video area, then checks it in a grab of the whole dialog: every bar of
  // the test pattern in order across the area (a crop loses bars, a stretch changes their widths), the
  // area at the picture's aspect, and the controls around it not black.
  void ExpectTheWholePicture(double aspect, const std::string& what) {
    SCOPED_TRACE(what);
    CPlayerDlg& dialog = *dialog_;
    ASSERT_TRUE(dialog.graph.IsBuilt()) << (boxes.Texts().empty() ? "" : boxes.Texts()[0].toStdString());
    EXPECT_EQ("Playing", dialog.StatusText())
        << (boxes.Texts().empty() ? "" : boxes.Texts()[0].toStdString());
    dshow::qt::VideoWidget* video = nullptr;
    ASSERT_TRUE(ztc::ui::testing::ProcessEventsUntil([&] {
      video = nullptr;
      for (QWidget* child : dialog.findChildren<QWidget*>()) {  // the widget has no meta-object of its own
        if (auto* widget = dynamic_cast<dshow::qt::VideoWidget*>(child)) video = widget;
      }
      return video != nullptr && !video->CurrentImage().isNull();
    })) << RenderedFrames(dialog.graph.filterGraph)
        << " frames rendered";
    const QRect area = video->geometry();
    EXPECT_EQ(dialog.VideoWindow()->geometry(), area);
    ASSERT_GT(area.height(), 100);
    EXPECT_NEAR(double(area.width()) / area.height(), aspect, aspect * 0.02);
    EXPECT_GE(area.left(), 0);
    EXPECT_LE(area.right(), dialog.width() - 1);

    // The first pictures of a run may come before the decoder has a whole one (a slow build's board codec
    // shows its neutral fill first): the grab is taken again until the bars are there or the wait ends.
    QImage shot;
    std::vector<BarRun> bars;
    ztc::ui::testing::ProcessEventsUntil([&] {
      shot = dialog.grab().toImage();
      bars = BarsAlong(shot, area, area.top() + area.height() * 6 / 10);
      if (bars.size() == 9 && bars.front().bar == bars.back().bar)
        bars.pop_back();  // one bar split by scrolling
      return bars.size() == 8;
    });
    const auto folder = ztc::testing::BinaryDir().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    shot.save(QString::fromStdString((folder / ("Orvane-" + name_ + "-" + what + ".png")).string()));
    std::string runs;
    for (const BarRun& run : bars) runs += std::to_string(run.bar) + "x" + std::to_string(run.width) + " ";
    ASSERT_EQ(8u, bars.size()) << runs;
    for (size_t i = 0; i < bars.size(); ++i) {
      EXPECT_EQ((bars[i].bar + 1) % 8, bars[(i + 1) % 8].bar) << "bar " << i;
      if (i > 0 && i + 1 < bars.size()) {
        EXPECT_NEAR(bars[i].width, area.width() / 8.0, area.width() / 50.0);
      }
    }
    for (QWidget* control : {static_cast<QWidget*>(dialog.ToolBar()), static_cast<QWidget*>(dialog.MenuBar()),
                             dialog.GetDlgItem(IDC_STATUS)}) {
      if (control) {
        EXPECT_GT(MeanLightness(shot, control->geometry()), 100) << control->objectName().toStdString();
      }
    }
  }

  ztc::ui::FileDialogScript files;
  std::unique_ptr<CPlayerDlg> dialog_;
  std::string name_ = "video";  // the source kind in the screenshots' names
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
  // A failed build may leave no message box, so the list is checked before its first text is
  // printed.
  ASSERT_TRUE(dialog.graph.IsBuilt()) << (boxes.Texts().empty() ? "" : boxes.Texts()[0].toStdString());
  EXPECT_TRUE(dialog.liveCapture);
  EXPECT_EQ(0, dialog.graph.GetState());
  // The slider is enabled only while the capture plays: gray after the build, active after Play,
  // gray again after Stop.
  EXPECT_FALSE(dialog.RateBar()->Slider()->isEnabled());

  dialog.OnCommand(ID_PLAY);
  EXPECT_EQ("Playing", dialog.StatusText());
  EXPECT_TRUE(dialog.RateBar()->Slider()->isEnabled());
  ASSERT_TRUE(
      ztc::ui::testing::ProcessEventsUntil([&] { return RenderedFrames(dialog.graph.filterGraph) >= 3; }));

  dialog.RateBar()->SetRate(20000, 0);
  // Setting the bar changes only its own value; the hook carries it to the running encoder. The
  // records are compared with the bar's Rate(), so the test holds even if the bar adjusts the
  // number.
  dialog.RateSliderHook();
  for (const tZtcKelEncoderType2Parms& record : CaptureBlock(dialog.graph).encoder)
    EXPECT_EQ(0x01000000u | dialog.RateBar()->Rate(), RateWord(record));

  dialog.OnCommand(ID_STOP);
  EXPECT_EQ("Stopped", dialog.StatusText());
  EXPECT_EQ(0, dialog.graph.GetState());
  EXPECT_FALSE(dialog.RateBar()->Slider()->isEnabled());
  // The streamed text is evaluated only when the check fails, and then the list has a first
  // element.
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

// An NTSC picture is 4:3; the board sends it as fields of half its lines.
constexpr double kNtscAspect = 4.0 / 3.0;

TEST_F(PlayerBoardDialog, LiveCaptureShowsTheWholePictureThroughEitherDecoder) {
  name_ = "live";
  for (bool software : {false, true}) {
    PreferSoftwareDecoder(software);
    PlayLive();
    ExpectTheWholePicture(kNtscAspect, software ? "software-decoder" : "board-codec");
    dialog_->OnCommand(ID_STOP);
  }
}

TEST_F(PlayerBoardDialog, AStreamFileShowsTheWholePictureThroughEitherDecoder) {
  name_ = "stream-file";
  const auto recorded = RecordFields();
  for (bool software : {false, true}) {
    PreferSoftwareDecoder(software);
    PlayFile(recorded);
    ExpectTheWholePicture(kNtscAspect, software ? "software-decoder" : "board-codec");
  }
}

// MXF files carry 720p pictures, 16:9. The board's codec shows them at half their size.
class PlayerHdBoardDialog : public PlayerBoardDialog {
 protected:
  const char* MachineDescription() const override { return "board hd-module\n"; }
};

// A sanitizer build decodes a 720p picture on the simulated chip in more than the codec filter's wait for its
// output (about 120 ms against 60), so there the board's codec delivers no picture to look at.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kBoardDecodesHdInTime = false;
#else
constexpr bool kBoardDecodesHdInTime = true;
#endif

TEST_F(PlayerHdBoardDialog, AnMxfFileShowsTheWholePictureThroughEitherDecoder) {
  name_ = "mxf";
  const auto mxf = ztc::testing::CopyFixture("Applications/Player/tests/data/bars_1280x720_j2k.mxf");
  for (bool software : {false, true}) {
    if (!software && !kBoardDecodesHdInTime) continue;
    PreferSoftwareDecoder(software);
    PlayFile(mxf);
    ExpectTheWholePicture(16.0 / 9.0, software ? "software-decoder" : "board-codec");
  }
}

TEST_F(PlayerBoardDialog, ANetworkStreamShowsTheWholePictureThroughEitherDecoder) {
  name_ = "network";
  AfxSocketInit();
  NetPortLock ports;
  const auto recorded = RecordFields();
  for (bool software : {false, true}) {
    net_testing::ChildProcess sender((ztc::testing::BinaryDir() / "nasprel_test_sender").string(),
                                     {"0", "0", "0", "0", "16334", recorded.string()});
    ASSERT_TRUE(sender.Started());
    ASSERT_EQ("running", sender.ReadLine());
    PreferSoftwareDecoder(software);
    QTimer::singleShot(50, [&sender] { sender.Send("go"); });
    PlayNetwork();
    ExpectTheWholePicture(kNtscAspect, software ? "software-decoder" : "board-codec");
    dialog_->graph.TearDownGraph();
    sender.Send("stop");
    EXPECT_EQ("stopped", sender.ReadLine());
    EXPECT_EQ(0, sender.Wait());
  }
}

}  // namespace

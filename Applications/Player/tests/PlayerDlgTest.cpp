#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <map>

#include "Applications/Player/PlayerDlg.h"
#include "Applications/Player/RateControlBar.h"
#include "Applications/Player/Resource.h"
#include "Applications/Player/tests/PlayerFixtures.h"
#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/Qt/QtVideoWindow.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

using namespace orvane_testing;

namespace {

// Sets up the application object, COM and the video window before the dialog exists. It does so in
// a constructor because the dialog is a plain member, built before SetUp runs.
struct UiFirst {
  UiFirst() {
    ztc::ui::testing::UiApplication();
    CoInitialize(nullptr);
    dshow::qt::InstallVideoWindow();
  }
  ~UiFirst() { CoUninitialize(); }
};

class PlayerDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlayerFilters();
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can rely on a
    // created window.
    ASSERT_TRUE(dialog.Create());
  }
  QString StreamFile(int count) {
    const auto path = ztc::testing::WorkDir() / "clip.bin";
    WriteBytes(path, MakeStreamFile(count));
    return QString::fromStdString(path.string());
  }
  // Presses a button of the next modal dialog once it shows.
  static void PressInNextModal(int id) {
    QTimer::singleShot(0, [id] {
      QWidget* modal = QApplication::activeModalWidget();
      // Does nothing when the active modal widget is not one of the player's own dialogs.
      if (auto* dlg = dynamic_cast<CDialog*>(modal)) dlg->GetDlgItemAs<QPushButton>(id)->click();
    });
  }
  // Must stay the first member: members are built in this order and destroyed in reverse, so COM
  // outlives the dialog and its graph.
  UiFirst ui;
  ztc::ui::MessageBoxScript boxes;
  ztc::ui::FileDialogScript files;
  CPlayerDlg dialog;
};

TEST_F(PlayerDialog, WithoutABoardTheSoftwareDecoderIsPreferredAndTheBoardItemsAreGray) {
  EXPECT_FALSE(dialog.boardPresent);
  EXPECT_TRUE(dialog.preferSoftwareDecoder);
  QAction* prefer = dialog.MenuItem(ID_PREFER_SOFTWARE_DECODER);
  EXPECT_TRUE(prefer->isChecked());
  EXPECT_FALSE(prefer->isEnabled());
  // The command is sent directly, past the gray menu item, and must still leave the preference on.
  dialog.OnCommand(ID_PREFER_SOFTWARE_DECODER);
  EXPECT_TRUE(dialog.preferSoftwareDecoder);
  dialog.OnMenuOpening();
  EXPECT_FALSE(dialog.MenuItem(ID_LIVE_CAPTURE)->isEnabled());
  EXPECT_FALSE(dialog.MenuItem(ID_PLAY_TO_BOARD)->isEnabled());
  EXPECT_TRUE(dialog.MenuItem(ID_PLAY_TO_SCREEN)->isChecked());
  for (int id : {ID_PLAY, ID_PAUSE, ID_STOP}) EXPECT_FALSE(dialog.ToolButton(id)->isEnabled());
  EXPECT_FALSE(dialog.RateBar()->Slider()->isEnabled());
}

TEST_F(PlayerDialog, EnterAndEscapeDoNotCloseIt) {
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
  }
  // -1 means that the dialog has not ended; the exit command ends it with 0.
  EXPECT_EQ(-1, dialog.GetEndResult());
  dialog.OnCommand(ID_EXIT);
  EXPECT_EQ(0, dialog.GetEndResult());
}

TEST_F(PlayerDialog, AnOpenedFilePlaysWithRatesAndGraysTheToolsMenuUntilStopped) {
  files.QueueFileName(StreamFile(3));
  dialog.OnCommand(ID_FILE_OPEN);
  ASSERT_EQ(1u, files.Requests().size());
  EXPECT_EQ("*.bin", files.Requests()[0].fileName);
  EXPECT_EQ(DWORD(0x02080000), files.Requests()[0].flags);
  EXPECT_EQ("Bin Files (*.bin)|*.bin|MXF Files (*.mxf)|*.mxf||", files.Requests()[0].filter);
  ASSERT_TRUE(dialog.graph.IsBuilt());
  EXPECT_FALSE(dialog.liveCapture);
  EXPECT_EQ("Playing", dialog.StatusText());
  ASSERT_TRUE(
      ztc::ui::testing::ProcessEventsUntil([&] { return RenderedFrames(dialog.graph.filterGraph) >= 2; }));
  dialog.StatusTimer();
  EXPECT_TRUE(dialog.StatusText().endsWith("Mbps")) << dialog.StatusText().toStdString();
  EXPECT_FALSE(dialog.ToolsMenu()->isEnabled());
  EXPECT_FALSE(dialog.ToolButton(ID_PLAY)->isEnabled());
  EXPECT_TRUE(dialog.ToolButton(ID_PAUSE)->isEnabled());
  EXPECT_TRUE(dialog.ToolButton(ID_FULL_SCREEN)->isEnabled());

  dialog.OnCommand(ID_PAUSE);
  EXPECT_EQ("Paused", dialog.StatusText());
  dialog.OnCommand(ID_STOP);
  EXPECT_EQ("Stopped", dialog.StatusText());
  dialog.StatusTimer();
  EXPECT_TRUE(dialog.ToolsMenu()->isEnabled());
  EXPECT_TRUE(dialog.ToolButton(ID_PLAY)->isEnabled());
  EXPECT_FALSE(dialog.ToolButton(ID_STOP)->isEnabled());
  EXPECT_TRUE(boxes.Texts().empty());

  // The video sits at the top, centred, with the picture's aspect ratio.
  const QRect video = dialog.VideoWindow()->geometry();
  tVideoSize size, aspect;
  ASSERT_EQ(S_OK, dialog.graph.GetVideoSize(&size, &aspect));
  EXPECT_NEAR(video.width(), video.height() * aspect.width / aspect.height, 1);
  EXPECT_NEAR(video.left(), (dialog.width() - video.width()) / 2, 1)
      << size.width << "x" << size.height << " aspect " << aspect.width << ":" << aspect.height << " window "
      << dialog.width() << "x" << dialog.height() << " video " << video.width() << "x" << video.height();

  const QPixmap shot = dialog.grab();
  const auto folder = ztc::testing::BinaryDir().parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(shot.save(QString::fromStdString((folder / "Orvane-dialog-102.png").string())));
}

TEST_F(PlayerDialog, AFailedBuildShowsTheResultAndLeavesTheButtonsGray) {
  files.QueueFileName(QString::fromStdString((ztc::testing::WorkDir() / "missing.bin").string()));
  dialog.OnCommand(ID_FILE_OPEN);
  EXPECT_FALSE(dialog.graph.IsBuilt());
  ASSERT_FALSE(boxes.Texts().empty());  // the file source's own box comes first
  // A failed HRESULT has its top bit set, so its hexadecimal form starts with 8 or higher; here 8
  // is expected.
  EXPECT_TRUE(boxes.Texts().back().startsWith("Failed to build the graph: (8"))
      << boxes.Texts().back().toStdString();
  dialog.StatusTimer();
  for (int id : {ID_PLAY, ID_PAUSE, ID_STOP}) EXPECT_FALSE(dialog.ToolButton(id)->isEnabled());

  // Cleared so that the count below covers the live capture attempt alone.
  boxes.Clear();
  PressInNextModal(IDOK);
  dialog.OnCommand(ID_LIVE_CAPTURE);  // no board: the category search fails
  ASSERT_EQ(1u, boxes.Texts().size());
  EXPECT_EQ("Failed to build the graph: (80004005) Unspecified error", boxes.Texts()[0]);
  // The window stays in live capture mode even though the build failed.
  EXPECT_TRUE(dialog.liveCapture);
}

TEST_F(PlayerDialog, PlayWithoutAGraphThatRunsDoesNotSayPlaying) {
  dialog.OnCommand(ID_PLAY);
  EXPECT_EQ("", dialog.StatusText());
  EXPECT_FALSE(dialog.ToolButton(ID_PAUSE)->isEnabled());
  dialog.OnCommand(ID_STOP);
  EXPECT_EQ("Stopped", dialog.StatusText());
}

// Reader statistics as scripted; no reference counting (the test owns it).
struct ScriptedReader : IWMReaderAdvanced2 {
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetStatistics(WM_READER_STATISTICS* statistics) override {
    sizeAsked = statistics->cbSize;
    if (FAILED(result)) return result;
    *statistics = answer;
    return S_OK;
  }
  HRESULT result = S_OK;
  WM_READER_STATISTICS answer{};
  DWORD sizeAsked = 0;
};

TEST_F(PlayerDialog, WithoutSourceStatisticsTheStatusShowsTheReadersStatistics) {
  ScriptedReader reader;
  dialog.graph.readerStatistics = &reader;
  reader.answer = {24, 128500, 7, 0, 0, 90};
  dialog.StatusTimer();
  EXPECT_EQ(24u, reader.sizeAsked);
  EXPECT_EQ("Data rate: 128 Kbps", dialog.StatusText());
  reader.answer = {24, 0, 42, 0, 0, 97};
  dialog.StatusTimer();
  EXPECT_EQ("Packets: 42 Quality: 97%", dialog.StatusText());
  reader.result = E_FAIL;
  dialog.StatusTimer();
  EXPECT_EQ("Packets: 42 Quality: 97%", dialog.StatusText());
  dialog.graph.readerStatistics = nullptr;
}

// The playing graph is gone although the options were cancelled, so choosing live capture ends
// playback whatever the answer.
TEST_F(PlayerDialog, CancellingLiveCaptureTearsDownThePlayingGraph) {
  files.QueueFileName(StreamFile(2));
  dialog.OnCommand(ID_FILE_OPEN);
  ASSERT_TRUE(dialog.graph.IsBuilt());
  PressInNextModal(IDCANCEL);
  dialog.OnCommand(ID_LIVE_CAPTURE);
  EXPECT_FALSE(dialog.graph.IsBuilt());
  EXPECT_EQ(nullptr, dialog.graph.filterGraph);
}

TEST_F(PlayerDialog, TheStreamFileTargetAsksForTheOutputBeforeAnythingPlays) {
  dialog.OnCommand(ID_PLAY_TO_FILE);
  EXPECT_EQ(kTargetStreamFile, dialog.renderTarget);
  EXPECT_TRUE(dialog.MenuItem(ID_PLAY_TO_FILE)->isChecked());
  EXPECT_FALSE(dialog.MenuItem(ID_PLAY_TO_SCREEN)->isChecked());
  EXPECT_FALSE(dialog.videoShown);
  files.QueueFileName(StreamFile(2));
  // Names are used in the order queued: first the file to open, then the file to save, which the
  // second request confirms with open set to false.
  files.QueueFileName(QString::fromStdString((ztc::testing::WorkDir() / "out.bin").string()));
  dialog.OnCommand(ID_FILE_OPEN);
  ASSERT_EQ(2u, files.Requests().size());
  EXPECT_FALSE(files.Requests()[1].open);
  EXPECT_TRUE(dialog.graph.IsBuilt());
}

TEST_F(PlayerDialog, TheScreenTargetWithoutAGraphGrowsTheWindowToAFourByThreeArea) {
  // Switching to the board first makes the next command a real change of target.
  dialog.OnCommand(ID_PLAY_TO_BOARD);
  const int width = dialog.width();
  dialog.OnCommand(ID_PLAY_TO_SCREEN);
  EXPECT_TRUE(dialog.videoShown);
  // A window 800 wide gets a video area 600 high, with the toolbar's height added on top.
  EXPECT_EQ(dialog.ToolBar()->height() + width * 3 / 4, dialog.height());
}

// Pixels in the area that differ clearly from its most common colour, the background.
int PixelsApartFromTheBackground(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  QRgb background = 0;
  int most = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) {
      most = count;
      background = colour;
    }
  }
  const int backgroundLightness = QColor(background).lightness();
  int apart = 0;
  for (const auto& [colour, count] : counts) {
    if (std::abs(QColor(colour).lightness() - backgroundLightness) > 60) apart += count;
  }
  return apart;
}

QPalette DarkPalette() {
  QPalette dark;
  for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
    dark.setColor(role, QColor(40, 40, 44));
  for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    dark.setColor(role, QColor(230, 230, 230));
  return dark;
}

TEST(PlayerDialogPalette, EveryEnabledMenuTitleAndToolbarButtonIsReadableOnLightAndDarkPalettes) {
  UiFirst ui;
  RegisterPlayerFilters();
  const QPalette original = QApplication::palette();
  for (const QPalette& palette : {original, DarkPalette()}) {
    QApplication::setPalette(palette);
    CPlayerDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.StatusTimer();
    const QImage shot = dialog.grab().toImage();
    const bool dark = &palette != &original;
    int checked = 0;
    for (QAction* title : dialog.MenuBar()->actions()) {
      if (!title->isEnabled()) continue;
      const QRect at = dialog.MenuBar()->actionGeometry(title).translated(dialog.MenuBar()->pos());
      EXPECT_GT(PixelsApartFromTheBackground(shot, at), 10)
          << title->text().toStdString() << " dark " << dark;
      ++checked;
    }
    for (QAction* button : dialog.ToolBar()->actions()) {
      QWidget* widget = dialog.ToolBar()->widgetForAction(button);
      if (button->isSeparator() || !button->isEnabled() || !widget) continue;
      const QRect at = widget->geometry().translated(dialog.ToolBar()->pos());
      EXPECT_GT(PixelsApartFromTheBackground(shot, at), 10)
          << button->text().toStdString() << " dark " << dark;
      ++checked;
    }
    EXPECT_GE(checked, 4);  // File, Tools, Open, Fit
  }
  QApplication::setPalette(original);
}

TEST(ErrorText, WindowsFacilityCodesAreLookedUpByTheirLowWord) {
  EXPECT_EQ("Unspecified error", CPlayerDlg::GetErrorText(E_FAIL));
  EXPECT_EQ("The parameter is incorrect.", CPlayerDlg::GetErrorText(E_INVALIDARG));
  // Facility 8: only the low word 0x57, a known system code, is looked up.
  EXPECT_EQ("The parameter is incorrect.", CPlayerDlg::GetErrorText(static_cast<HRESULT>(0x80080057)));
  // Any other facility is looked up whole, so the same low word finds no text.
  EXPECT_EQ("Unknown error", CPlayerDlg::GetErrorText(static_cast<HRESULT>(0x80090057)));
  EXPECT_EQ("Unknown error", CPlayerDlg::GetErrorText(static_cast<HRESULT>(0x8004FFFF)));
}

}  // namespace

// The demonstration dialog with its own worker and builders on the simulated board.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "Applications/Hallovar/DemoDlg.h"
#include "Applications/Hallovar/tests/BoardMachine.h"
#include "Include/BoardSettings.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Registry/RegKey.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/DialogControls.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

using namespace hallovar_testing;
using ztc::ui::testing::ProcessEventsUntil;

namespace {

class BoardDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    CoInitialize(nullptr);
    InstallBoardMachine();
  }
  void TearDown() override {
    if (dialog_ && dialog_->GetEndResult() < 0) Click(IDOK);
    dialog_.reset();
    ShutdownMachine();
    CoUninitialize();
  }
  void Open(const DemoSettings& stored) {
    stored.Save();
    dialog_ = std::make_unique<CDemoDlg>(nullptr, 20);
    dialog_->Create();
  }
  void Click(int id) { dialog_->GetDlgItemAs<QAbstractButton>(id)->click(); }
  QString Text(int id) { return dialog_->GetDlgItemText(id); }
  bool Built() {
    return ProcessEventsUntil([&] { return dialog_->Graph().Built() || dialog_->Worker().NoWorker(); }) &&
           dialog_->Graph().Built();
  }
  // Mode 0 on NTSC with the output file picked by Browse; the encode graph is built.
  void OpenEncodeToFile(DemoSettings stored) {
    stored.mode = MODE_ENCODE_TO_FILE;
    stored.format = 2;  // NTSC
    stored.SetFormatVideoModes(2);
    Open(stored);
    ztc::ui::FileDialogScript files;
    files.QueueFileName(QString::fromStdString((ztc::testing::WorkDir() / "out.bin").string()));
    Click(IDC_BROWSE);
    ASSERT_TRUE(Built()) << ErrorLog();
  }
  // The records the capture board holds for both chips.
  std::pair<tZtcKelEncoderType2Parms, tZtcKelEncoderType2Parms> BoardRecords() {
    CComPtr<ICaptureBoardSettings> board;
    dialog_->Graph().Source()->QueryInterface(IID_ICaptureBoardSettings, reinterpret_cast<void**>(&board));
    tCaptureBoardParms parms{};
    EXPECT_EQ(board->GetEncoderParams(&parms), S_OK);
    std::pair<tZtcKelEncoderType2Parms, tZtcKelEncoderType2Parms> records;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&parms);
    std::memcpy(&records.first, bytes + 1, sizeof records.first);
    std::memcpy(&records.second, bytes + 1 + sizeof records.first, sizeof records.second);
    return records;
  }
  // Answers the next library dialog: types text into the edit and presses OK.
  static void AnswerWith(int edit, const QString& text, QString* shown = nullptr) {
    ztc::ui::testing::AnswerNextModalWidget([edit, text, shown](QWidget* modal) {
      auto* field = GetDlgItemAs<QLineEdit>(modal, edit);
      if (!field) return false;
      if (shown) *shown = field->text();
      field->setText(text);
      qobject_cast<QAbstractButton*>(GetDlgItem(modal, IDOK))->click();
      return true;
    });
  }

  ztc::ui::MessageBoxScript boxes_;
  std::unique_ptr<CDemoDlg> dialog_;
};

TEST_F(BoardDialog, StartAndStopRunTheStandardDefinitionPassThroughOnTheBoard) {
  DemoSettings stored;
  stored.mode = MODE_PASS_THROUGH;
  stored.format = 2;  // NTSC
  stored.SetFormatVideoModes(2);
  stored.cardOrder = true;  // standard definition takes the normal order
  Open(stored);
  ASSERT_TRUE(ProcessEventsUntil([&] { return dialog_->Graph().Built() || dialog_->Worker().NoWorker(); }));
  ASSERT_TRUE(dialog_->Graph().Built()) << ErrorLog();
  // The build's change of the card order reaches the dialog on its own thread.
  EXPECT_TRUE(ProcessEventsUntil([&] { return !dialog_->CurrentSettings().cardOrder; }));

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const std::uint64_t before = Shown(0);
    Click(IDC_STARTSTOP);
    EXPECT_EQ(Text(IDC_STARTSTOP), "Stop");
    EXPECT_TRUE(dialog_->Worker().Running());
    // Fields go through the board, and the rate display counts what the render filter queued.
    EXPECT_TRUE(ProcessEventsUntil([&] { return Shown(0) >= before + 3; })) << Shown(0) - before;
    EXPECT_TRUE(ProcessEventsUntil([&] { return Text(IDC_FPS).toInt() > 0; })) << Text(IDC_FPS).toStdString();
    Click(IDC_STARTSTOP);
    EXPECT_EQ(Text(IDC_STARTSTOP), "Start");
    EXPECT_FALSE(dialog_->Worker().Running());
    EXPECT_FALSE(dialog_->RateTimerActive());
  }
  Click(IDOK);
  EXPECT_EQ(dialog_->GetEndResult(), IDOK);
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
  EXPECT_EQ(ErrorLog(), "");
}

// The decode build asks for another input file from the worker: the real file dialog comes up on the
// user-interface thread, again after a file that does not load (a name typed that does not exist), and each
// choice is saved.
TEST_F(BoardDialog, DecodeAsksForAnInputFileOnTheUiThreadUntilOneLoads) {
  const QString clip = QString::fromStdString(WriteClip(3, 0).string());
  const QString gone = QString::fromStdString((ztc::testing::WorkDir() / "gone.bin").string());
  DemoSettings stored;
  stored.mode = MODE_DECODE;
  stored.inputPathName = QString::fromStdString((ztc::testing::WorkDir() / "missing.bin").string());
  stored.inputFileName = "missing.bin";

  // Each file dialog that comes up takes the next choice: the worker asks again as soon as a load fails, so
  // the second dialog may come before the test would have set up its answer.
  const std::vector<QString> choices{gone, clip};
  std::vector<bool> onUiThread;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    onUiThread.push_back(dialog->thread() == qApp->thread());
    if (onUiThread.size() > choices.size()) {
      dialog->reject();  // one dialog more than the choices: counted, and closed rather than left waiting
      return;
    }
    dialog->selectFile(choices[onUiThread.size() - 1]);
    static_cast<QDialog*>(dialog)->accept();  // at once, so the next poll sees the next dialog only
  });
  answerer.start(5);
  Open(stored);
  ASSERT_TRUE(Built()) << ErrorLog();
  EXPECT_EQ(onUiThread, (std::vector<bool>{true, true}));
  EXPECT_TRUE(ProcessEventsUntil([&] { return Text(IDC_FILENAME) == "clip.bin"; }));
  DemoSettings saved;
  EXPECT_TRUE(ProcessEventsUntil([&] {
    saved.Load();
    return saved.inputPathName == clip;
  }));
  EXPECT_EQ(saved.inputFileName, "clip.bin");
}

TEST_F(BoardDialog, AnEncodeThatReceivesNothingStopsAtTheThirdTick) {
  WriteMachine("board two-chip-sd dma-stall=0,1\n");
  OpenEncodeToFile(DemoSettings());
  Click(IDC_STARTSTOP);
  ASSERT_TRUE(dialog_->Worker().Running());
  ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes_.Texts().empty(); }));
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"No data from ZTC740"});
  EXPECT_EQ(dialog_->NoDataCount(), 3);
  EXPECT_EQ(Text(IDC_STARTSTOP), "Start");
  EXPECT_FALSE(dialog_->Worker().Running());
  EXPECT_FALSE(dialog_->RateTimerActive());
}

TEST_F(BoardDialog, ADecodeNeverStopsByItself) {
  DemoSettings stored;
  stored.mode = MODE_DECODE;
  stored.inputPathName = QString::fromStdString(WriteClip(400, 0).string());
  stored.inputFileName = "clip.bin";
  Open(stored);
  ASSERT_TRUE(Built()) << ErrorLog();
  Click(IDC_STARTSTOP);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * RATE_TIMER_MS + 500);
  ProcessEventsUntil([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_TRUE(dialog_->Worker().Running());
  EXPECT_EQ(Text(IDC_STARTSTOP), "Stop");
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
}

TEST_F(BoardDialog, SetTargetBitRateWithoutAGraphOnlySavesAndWithOneUploadsKeepingRecordA) {
  DemoSettings stored;
  stored.mode = MODE_ENCODE_TO_FILE;
  stored.format = 2;
  stored.SetFormatVideoModes(2);
  stored.recordA.progressionOrder = 2;  // the user's record A differs from record B
  const DWORD targetBefore = RateTarget(stored.recordA);
  Open(stored);  // no output file: no graph
  ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog_->Worker().Running(); }));
  AnswerWith(4004, "10.0");
  Click(IDC_SET_BITRATE);
  EXPECT_TRUE(dialog_->CurrentSettings().useBitRate);
  EXPECT_DOUBLE_EQ(dialog_->CurrentSettings().bitRate, 10.0);
  EXPECT_EQ(RateTarget(dialog_->CurrentSettings().recordA), targetBefore);
  DemoSettings saved;
  saved.Load();
  EXPECT_TRUE(saved.useBitRate);
  EXPECT_DOUBLE_EQ(saved.bitRate, 10.0);
  Click(IDOK);

  ShutdownMachine();
  InstallBoardMachine();
  OpenEncodeToFile(saved);
  AnswerWith(4004, "10.0");
  Click(IDC_SET_BITRATE);
  const DWORD target = static_cast<DWORD>(10.0 * 1048576 / 60 / 8);
  const auto [a, b] = BoardRecords();
  EXPECT_EQ(RateTarget(a), target);
  EXPECT_EQ(RateTarget(b), target);
  EXPECT_EQ(a.progressionOrder, 2) << "record A is the user's, not a copy of record B";
  EXPECT_EQ(b.progressionOrder, saved.recordB.progressionOrder);
}

TEST_F(BoardDialog, EncoderParametersStartFromTheBoardUploadAndRestartOrChangeARunningEncode) {
  OpenEncodeToFile(DemoSettings());
  {  // the board holds a target that the dialog has not seen
    CComPtr<ICaptureBoardSettings> board;
    dialog_->Graph().Source()->QueryInterface(IID_ICaptureBoardSettings, reinterpret_cast<void**>(&board));
    tCaptureBoardParms parms{};
    ASSERT_EQ(board->GetEncoderParams(&parms), S_OK);
    BYTE* bytes = reinterpret_cast<BYTE*>(&parms);
    tZtcKelEncoderType2Parms recordA;
    std::memcpy(&recordA, bytes + 1, sizeof recordA);
    recordA.rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, 12345);
    std::memcpy(bytes + 1, &recordA, sizeof recordA);
    ASSERT_EQ(board->SetEncoderParams(&parms), S_OK);
  }
  QString shown;
  AnswerWith(1031, "23456", &shown);
  Click(IDC_SOCA_ENCPARMS);
  EXPECT_EQ(shown, "12345");
  EXPECT_EQ(RateTarget(dialog_->CurrentSettings().recordA), 23456u);
  // Not running: the worker is replaced and the new graph carries the record.
  ASSERT_TRUE(Built()) << ErrorLog();
  EXPECT_EQ(RateTarget(BoardRecords().first), 23456u);
  DemoSettings saved;
  saved.Load();
  EXPECT_EQ(RateTarget(saved.recordA), 23456u);

  // During a running encode the record goes to the board at once and the encode goes on.
  Click(IDC_STARTSTOP);
  ASSERT_TRUE(dialog_->Worker().Running());
  AnswerWith(1031, "34567");
  Click(IDC_SOCA_ENCPARMS);
  EXPECT_TRUE(dialog_->Worker().Running());
  EXPECT_EQ(RateTarget(BoardRecords().first), 34567u);
  EXPECT_TRUE(ProcessEventsUntil([&] { return Text(IDC_FPS).toInt() > 0; })) << ErrorLog();
  Click(IDC_STARTSTOP);
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
}

}  // namespace

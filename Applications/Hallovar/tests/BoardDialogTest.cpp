// The demonstration dialog with its own worker and builders on the simulated board.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <memory>

#include "Applications/Hallovar/DemoDlg.h"
#include "Applications/Hallovar/tests/BoardMachine.h"
#include "Platform/Com/ComApi.h"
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

}  // namespace

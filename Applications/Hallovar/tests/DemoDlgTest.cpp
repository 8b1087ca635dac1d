#include "Applications/Hallovar/DemoDlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPixmap>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Registry/RegKey.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace fs = std::filesystem;
using ztc::ui::testing::ProcessEventsUntil;

namespace {

// The dialog with a scripted graph build in place of the boards; the worker waits in short rounds.
class TestDemoDlg : public CDemoDlg {
 public:
  // useRealBuild: the dialog's own builders (no boards here).
  explicit TestDemoDlg(bool useRealBuild) : CDemoDlg(nullptr, 20), useRealBuild(useRealBuild) {}
  // Both members are fixed at construction, so the worker thread can read them without the lock.
  const HRESULT buildResult = S_OK;
  const bool useRealBuild;

  std::vector<int> Builds() {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so a test can examine it while the worker adds to the
    // list.
    return builds_;
  }

 protected:
  HRESULT BuildGraphForMode(int mode) override {
    {
      // Held only for the entry, so that Builds() isn't blocked during a real build. The entry
      // comes before the build, so a count tells that a build was begun, not that it has finished.
      std::lock_guard lock(mutex_);
      builds_.push_back(mode);
    }
    return useRealBuild ? CDemoDlg::BuildGraphForMode(mode) : buildResult;
  }

 private:
  std::mutex mutex_;
  std::vector<int> builds_;
};

CRegKey SettingsKey() {
  CRegKey key;
  // Opens the key or creates it, so a test can put values there before the first dialog exists.
  key.Create(HKEY_CURRENT_USER, kDemoSettingsKey);
  return key;
}

DWORD ReadDword(const char* name) {
  CRegKey key = SettingsKey();
  // The query's result isn't checked. If an entry is missing this marker remains, and can't be
  // mistaken for a stored zero.
  DWORD value = 0xDEADBEEF;
  key.QueryDWORDValue(name, value);
  return value;
}

class DemoDialog : public ::testing::Test {
 protected:
  void SetUp() override { ztc::ui::testing::UiApplication(); }
  void TearDown() override {
    // A negative end result means that the dialog hasn't been closed yet; tests that click OK
    // themselves don't get a second click.
    if (dialog_ && dialog_->GetEndResult() < 0) Click(IDOK);
  }
  TestDemoDlg& Open(bool useRealBuild = false) {
    dialog_ = std::make_unique<TestDemoDlg>(useRealBuild);
    dialog_->Create();
    return *dialog_;
  }
  TestDemoDlg& Dialog() { return *dialog_; }
  void Click(int id) { Dialog().GetDlgItemAs<QAbstractButton>(id)->click(); }
  bool Enabled(int id) { return Dialog().GetDlgItem(id)->isEnabled(); }
  bool Visible(int id) { return !Dialog().GetDlgItem(id)->isHidden(); }
  QString Text(int id) { return Dialog().GetDlgItemText(id); }
  void ChooseFormat(int format) {
    auto* list = Dialog().GetDlgItemAs<QComboBox>(IDC_FORMAT);
    list->setCurrentIndex(format);
    // Qt sends this signal only for a choice made by the user, not for setCurrentIndex, so it is
    // sent by hand.
    emit list->activated(format);
  }
  bool WaitForBuilds(size_t count) {
    // At least this many, since another build may be noted between two looks at the list.
    return ProcessEventsUntil([&] { return Dialog().Builds().size() >= count; });
  }
  fs::path PickOutput(const char* name) {
    const fs::path path = ztc::testing::WorkDir() / name;
    // Queued before the click, because the click is what asks for the file name.
    files_.QueueFileName(QString::fromStdString(path.string()));
    Click(IDC_BROWSE);
    return path;
  }

  // The scripts are declared before the dialog, so they are still there to answer while it is
  // destroyed.
  ztc::ui::MessageBoxScript boxes_;
  ztc::ui::FileDialogScript files_;
  std::unique_ptr<TestDemoDlg> dialog_;
};

TEST_F(DemoDialog, FirstStartWritesEveryDefaultAndWaitsForAnOutputFile) {
  Open();
  // Both stored records are the built-in one; in memory the layout has set the video modes of "1080i SDI".
  const tZtcKelEncoderType2Parms a = DefaultDemoEncoderRecord();
  const BYTE head[16] = {0x00, 0x00, 0x05, 0x03, 0x01, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x01, 0x01, 0x04, 0x00, 0x00, 0x01};
  EXPECT_EQ(std::memcmp(&a, head, sizeof head), 0);
  EXPECT_EQ(Dialog().CurrentSettings().recordA.videoMode, 3);
  EXPECT_EQ(Dialog().CurrentSettings().recordB.videoMode, 2);
  // Starts at byte 1 to leave out the video mode, the one field in which the record in memory may
  // differ from the default.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const BYTE*>(&Dialog().CurrentSettings().recordB) + 1,
                        reinterpret_cast<const BYTE*>(&a) + 1, sizeof a - 1),
            0);
  const WORD steps[16] = {1, 17, 18, 19, 13, 14, 15, 9, 10, 11, 5, 6, 7, 1, 2, 3};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.stepSizes[i], steps[i]) << i;
  EXPECT_EQ(a.yWeights[18], 338);
  EXPECT_EQ(a.crWeights[0], 896);
  EXPECT_EQ(a.reserved[5], 0xE5);
  EXPECT_EQ(a.multiLayerRates[15], 131072u);

  CRegKey key = SettingsKey();
  BYTE stored[240];
  ULONG bytes = sizeof stored;
  for (const char* name : {"Encoder Parms A", "Encoder Parms B"}) {
    // Set again for each name, because the query replaces it with the size it has read.
    bytes = sizeof stored;
    ASSERT_EQ(key.QueryBinaryValue(name, stored, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(stored, &a, 240), 0) << name;
  }
  double bitRate = 0;
  bytes = sizeof bitRate;
  ASSERT_EQ(key.QueryBinaryValue("Bit Rate", &bitRate, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bitRate, 20.0);
  EXPECT_EQ(ReadDword("Packet Size"), 16334u);
  EXPECT_EQ(ReadDword("PLL HI Dec"), 8u);
  EXPECT_EQ(ReadDword("Target Ratio"), 6u);
  char text[300];
  ULONG chars = sizeof text;
  ASSERT_EQ(key.QueryStringValue("PL Device Name", text, &chars), ERROR_SUCCESS);
  EXPECT_STREQ(text, "\\\\.\\plx1000");

  EXPECT_EQ(Dialog().CurrentSettings().mode, 0);
  EXPECT_EQ(Text(IDC_FILE_GROUP), "Output File");
  EXPECT_EQ(Text(IDC_FILENAME), "");
  for (int id : {IDC_STARTSTOP, IDC_SOCA_ENCPARMS, IDC_SOCA_REGISTERS, IDC_SOCB_ENCPARMS, IDC_SOCB_REGISTERS})
    EXPECT_FALSE(Enabled(id)) << id;
  // In encode mode nothing is built until an output file is chosen, so no worker has been
  // launched.
  EXPECT_TRUE(Dialog().Worker().NoWorker());
  EXPECT_FALSE(Visible(IDC_HDMI_DIAG));
  EXPECT_TRUE(Dialog().Builds().empty());
}

TEST_F(DemoDialog, StoredValuesAreReadAsTheirFieldsAndWrittenBackNormalised) {
  {
    // The key is closed at the end of this block, before the dialog reads it.
    CRegKey key = SettingsKey();
    key.SetDWORDValue("Card Order", 7);
    key.SetDWORDValue("PLL HI", 0x1FF);
    key.SetStringValue("Output Path Name", "C:\\old.bin");
  }
  Open();
  // Any non-zero number counts as true, so 7 is read as set and saved as 1 below. Of 0x1FF only
  // the low byte, 0xFF, is kept.
  EXPECT_TRUE(Dialog().CurrentSettings().cardOrder);
  EXPECT_EQ(Dialog().CurrentSettings().pllHi, 0xFF);
  // The stored output path isn't taken up: the name box stays empty and Start stays disabled until
  // a file is picked.
  EXPECT_EQ(Text(IDC_FILENAME), "");
  EXPECT_FALSE(Enabled(IDC_STARTSTOP));
  Dialog().SaveSettings();
  EXPECT_EQ(ReadDword("Card Order"), 1u);
}

TEST_F(DemoDialog, BrowseInEncodeModePicksTheOutputAndBuildsTheGraph) {
  Open();
  const fs::path path = PickOutput("take1.bin");
  EXPECT_EQ(Text(IDC_FILENAME), "take1.bin");
  EXPECT_EQ(Dialog().CurrentSettings().outputPathName.toStdString(), path.string());
  for (int id : {IDC_STARTSTOP, IDC_SOCA_ENCPARMS, IDC_SOCA_REGISTERS, IDC_SOCB_ENCPARMS, IDC_SOCB_REGISTERS})
    EXPECT_TRUE(Enabled(id)) << id;
  ASSERT_TRUE(WaitForBuilds(1));
  // Picking the file leads to a single build, of mode 0, the encode to a file.
  EXPECT_EQ(Dialog().Builds(), std::vector<int>{0});
  EXPECT_EQ(files_.Requests().back().filter, "Bin Files (*.bin)|*.bin|MXF Files (*.mxf)|*.mxf||");
}

TEST_F(DemoDialog, FormatInEncodeModeWithoutOutputChangesRecordsButBuildsNothing) {
  Open();
  ChooseFormat(3);
  EXPECT_EQ(Dialog().CurrentSettings().recordA.videoMode, 1);
  EXPECT_EQ(Dialog().CurrentSettings().recordB.videoMode, 1);
  EXPECT_EQ(Text(IDC_SOCA_GROUP), "SOC A");
  EXPECT_FALSE(Visible(IDC_SOCB_GROUP));
  // The choice is stored at once, without a call to SaveSettings by the test.
  EXPECT_EQ(ReadDword("Format"), 3u);
  EXPECT_TRUE(Dialog().Builds().empty());
  EXPECT_TRUE(Dialog().Worker().NoWorker());
}

// What pass-through mode must show and set after one format is chosen.
struct LayoutCase {
  int format;
  const char* captionA;
  const char* captionB;
  BYTE videoModeA, videoModeB;
  bool decodeGroups;
  bool checkBoxShown;
};

TEST_F(DemoDialog, PassThroughLayoutFollowsTheFormat) {
  // Format 3 comes first, so that the next row has to bring back the decode groups and the check
  // box it hides.
  const LayoutCase cases[] = {{3, "SOC A", "SOC B", 1, 1, false, false},
                              {0, "SOC A (Chroma)", "SOC B (Luma)", 3, 2, true, true},
                              {1, "SOC A (Chroma)", "SOC B (Luma)", 6, 5, true, true}};
  Open();
  Click(IDC_PASSTHROUGH);
  for (const LayoutCase& c : cases) {
    ChooseFormat(c.format);
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Text(IDC_SOCA_GROUP), c.captionA);
    EXPECT_EQ(Text(IDC_SOCB_GROUP), c.captionB);
    EXPECT_EQ(Dialog().CurrentSettings().recordA.videoMode, c.videoModeA);
    EXPECT_EQ(Dialog().CurrentSettings().recordB.videoMode, c.videoModeB);
    EXPECT_EQ(Visible(IDC_SOCA_DECODE_GROUP), c.decodeGroups);
    EXPECT_EQ(Visible(IDC_SOCB_DECODE_REGISTERS), c.decodeGroups);
    EXPECT_EQ(Visible(IDC_REVERSE), c.checkBoxShown);
    EXPECT_FALSE(Visible(IDC_FILE_GROUP));
    if (c.decodeGroups) {
      EXPECT_EQ(Text(IDC_SOCA_DECODE_GROUP), "SOC A (Chroma) Decode");
      EXPECT_EQ(Text(IDC_SOCB_DECODE_GROUP), "SOC B (Luma) Decode");
      EXPECT_TRUE(Enabled(IDC_REVERSE));
    }
  }
  // Pass-through and each format change replace the worker: one build per change.
  EXPECT_TRUE(WaitForBuilds(4));
  EXPECT_EQ(Dialog().Builds(), (std::vector<int>{2, 2, 2, 2}));
}

TEST_F(DemoDialog, DecodeModeLocksTheFormatAndTheParameterButtons) {
  Open();
  Click(IDC_DECODE);
  EXPECT_EQ(Text(IDC_FILE_GROUP), "Input File");
  // A default input name is shown, unlike the output name, which starts empty, so decode mode can
  // build straight away.
  EXPECT_EQ(Text(IDC_FILENAME), "blahblah.bin");
  EXPECT_FALSE(Enabled(IDC_FORMAT));
  EXPECT_FALSE(Enabled(IDC_SOCA_ENCPARMS));
  EXPECT_FALSE(Enabled(IDC_SOCB_ENCPARMS));
  EXPECT_TRUE(Enabled(IDC_SOCA_REGISTERS));
  EXPECT_TRUE(Enabled(IDC_SOCB_REGISTERS));
  EXPECT_TRUE(Visible(IDC_REVERSE));
  EXPECT_FALSE(Enabled(IDC_REVERSE));
  // The Mode button of the current Mode changes nothing.
  ASSERT_TRUE(WaitForBuilds(1));
  // The first build has been noted by now, so a further one would have to come from this click.
  Click(IDC_DECODE);
  EXPECT_EQ(Dialog().Builds().size(), 1u);
}

TEST_F(DemoDialog, StartShowsRunTimeAndStopResets) {
  Open();
  Click(IDC_ENCODE_TO_NET);
  ASSERT_TRUE(WaitForBuilds(1));
  Click(IDC_STARTSTOP);
  EXPECT_EQ(Text(IDC_STARTSTOP), "Stop");
  EXPECT_TRUE(Dialog().RateTimerActive());
  EXPECT_FALSE(Enabled(IDC_REVERSE));
  // Start raises the worker before it returns, so the priority can be read right after the click.
  EXPECT_EQ(GetThreadPriority(Dialog().Worker().Thread()), THREAD_PRIORITY_TIME_CRITICAL);
  // The run time counts the worker's waiting rounds, which are short here, so this takes far less
  // than two seconds.
  ASSERT_TRUE(ProcessEventsUntil([&] { return Text(IDC_RUNTIME) == "2 s"; }));
  // No graph stands behind the scripted build: its Run is refused as the wrong state.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes_.Texts().empty(); }));
  EXPECT_EQ(boxes_.Texts().front(), "Graph Failed to Play: 80040227");
  Click(IDC_STARTSTOP);
  EXPECT_EQ(Text(IDC_STARTSTOP), "Start");
  EXPECT_FALSE(Dialog().RateTimerActive());
  // Stop lowers the priority after the worker has acknowledged, so this holds as soon as the click
  // returns.
  EXPECT_EQ(GetThreadPriority(Dialog().Worker().Thread()), THREAD_PRIORITY_NORMAL);
  EXPECT_FALSE(Dialog().Worker().Running());
}

TEST_F(DemoDialog, ChangingTheModeWhileRunningStopsAndBuildsTheNewGraph) {
  Open();
  Click(IDC_ENCODE_TO_NET);
  ASSERT_TRUE(WaitForBuilds(1));
  Click(IDC_STARTSTOP);
  ASSERT_TRUE(Dialog().Worker().Running());
  Click(IDC_PASSTHROUGH);
  EXPECT_FALSE(Dialog().RateTimerActive());
  ASSERT_TRUE(WaitForBuilds(2));
  // The first entry, 5, is encoding to the net; the second, 2, is pass-through.
  EXPECT_EQ(Dialog().Builds(), (std::vector<int>{5, 2}));
  // The caption is reset by the worker on its way out after a quit, not by the click itself, so
  // the test waits for it.
  EXPECT_TRUE(ProcessEventsUntil([&] { return Text(IDC_STARTSTOP) == "Start"; }));
  EXPECT_FALSE(Dialog().Worker().Running());
}

TEST_F(DemoDialog, EncodeFromARunningGraphStopsItFirst) {
  for (int running : {IDC_PASSTHROUGH, IDC_ENCODE_TO_NET}) {
    Open();
    Click(running);
    ASSERT_TRUE(WaitForBuilds(1));
    Click(IDC_STARTSTOP);
    ASSERT_TRUE(Dialog().Worker().Running());
    Click(IDC_ENCODE);
    EXPECT_FALSE(Enabled(IDC_STARTSTOP));  // until Browse picks an output file
    EXPECT_FALSE(Dialog().Worker().Running()) << running;
    EXPECT_FALSE(Dialog().RateTimerActive());
    EXPECT_EQ(Text(IDC_STARTSTOP), "Start");
    Click(IDOK);
  }
}

TEST_F(DemoDialog, AFailedBuildIsReportedAndStartThenDoesNothing) {
  {
    CRegKey key = SettingsKey();
    // With this mode the real builder returns E_FAIL, which makes the worker end before it ever
    // waits for a start.
    key.SetDWORDValue("Mode", 3);
  }
  Open(true);
  EXPECT_TRUE(Visible(IDC_PASSTHROUGH));
  ASSERT_TRUE(ProcessEventsUntil([&] { return Dialog().Worker().NoWorker(); }));
  ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes_.Texts().empty(); }));
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Failed to build graph: 0x80004005"});
  Click(IDC_STARTSTOP);
  // Start returns false at once when there is no worker, so the caption doesn't change and the
  // rate timer stays off.
  EXPECT_EQ(Text(IDC_STARTSTOP), "Start");
  EXPECT_FALSE(Dialog().RateTimerActive());
}

TEST_F(DemoDialog, OkWhileRunningReturnsAfterTheWorkerEnded) {
  Open();
  Click(IDC_ENCODE_TO_NET);
  ASSERT_TRUE(WaitForBuilds(1));
  Click(IDC_STARTSTOP);
  // Taken before OK and still valid afterwards: the worker object closes its thread handle only in
  // Launch and in its destructor, and the dialog lives until the fixture ends.
  const HANDLE thread = Dialog().Worker().Thread();
  Click(IDOK);
  EXPECT_EQ(Dialog().GetEndResult(), IDOK);
  // Starts as the value the test rejects, so a failed query can't pass for an ended thread.
  DWORD code = STILL_ACTIVE;
  GetExitCodeThread(thread, &code);
  EXPECT_NE(code, STILL_ACTIVE);
  EXPECT_FALSE(Dialog().RateTimerActive());
}

TEST_F(DemoDialog, DiagnosticsWithoutABoardSayThereIsNone) {
  Open();
  Click(IDC_PASSTHROUGH);
  ChooseFormat(0);
  // Two builds are expected, one for the mode click and one for the format choice.
  ASSERT_TRUE(WaitForBuilds(2));
  // The scripted build leaves no graph, so both buttons look for a board of their own.
  Click(IDC_SOCA_DECODE_REGISTERS);
  Click(IDC_SOCB_REGISTERS);
  const QString text =
      "Couldn't get access to an ZTC740, driver may be missing or installed incorrectly, or no board is in "
      "the "
      "system";
  // The same text twice: each button looks for a board and reports on its own.
  EXPECT_EQ(boxes_.Texts(), (std::vector<QString>{text, text}));
}

TEST_F(DemoDialog, Screenshot) {
  Open();
  Click(IDC_PASSTHROUGH);
  ChooseFormat(0);
  Dialog().resize(Dialog().sizeHint());
  Dialog().show();
  // Lets the pending layout and paint events run before the picture is taken.
  QCoreApplication::processEvents();
  const QPixmap shot = Dialog().grab();
  ASSERT_FALSE(shot.isNull());
  const fs::path file = ztc::testing::BinaryDir().parent_path() / "screenshots" / "Hallovar-dialog-102.png";
  // Does nothing if the folder is already there; without it a first run would have nowhere to save
  // to.
  fs::create_directories(file.parent_path());
  EXPECT_TRUE(shot.save(QString::fromStdString(file.string())));
}

}  // namespace

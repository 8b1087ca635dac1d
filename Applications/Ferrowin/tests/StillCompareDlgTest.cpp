/*
 * Drives the still image dialog from outside, as a user would: by button clicks, text changes and
 * slider moves, and then checks the texts, the recorded tool runs and the files on disk. The
 * fixture gives each test a small photo in a work folder, and scripts stand in for the message
 * boxes and the file dialog, so nothing waits for a person. A test writes its tool paths to the
 * registry first, then calls Open and Browse, then Compress. The slider tests need that full
 * result, because reduced streams are cut from it.
 */
#include "Applications/Ferrowin/StillCompareDlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QSlider>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Applications/Ferrowin/Resource.h"
#include "Platform/Files/Paths.h"
#include "Platform/Files/Process.h"
#include "Platform/Imaging/Testing/BmpFixture.h"
#include "Platform/Registry/RegKey.h"
#include "Platform/Testing/OpenJpegDecoder.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace fs = std::filesystem;

namespace {

// The length counts the terminating null, hence size() + 1. A failed ASSERT leaves just this
// helper, so the calling test goes on with the setting unwritten.
void SetSetting(const char* name, const std::string& value) {
  CRegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Norwend\\Ferrowin\\Settings"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetValue(name, REG_SZ, value.c_str(), static_cast<ULONG>(value.size() + 1)), ERROR_SUCCESS);
}

std::string Tool(const char* name) {
  return (ztc::testing::BinaryDir() / (std::string(name) + ".exe")).string();
}

class StillCompare : public ::testing::Test {
 protected:
  // The Qt application has to exist before a dialog is created. The photo comes to 54 + 256 x 192
  // x 3 = 147510 bytes, a number several checks below are worked out from.
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    folder_ = ztc::testing::WorkDir() / "pictures";
    fs::create_directories(folder_);
    source_ = folder_ / "photo.bmp";
    ztc::imaging::testing::WritePhotoBmp(source_, 256, 192);
  }
  // Settings go in before this call, so that the new dialog finds them. To reopen, reset dialog_
  // first: otherwise the new dialog is built while the old one is still alive.
  void Open() {
    dialog_ = std::make_unique<CStillCompareDlg>();
    dialog_->Create();
  }
  void UseTools() {
    SetSetting("KDU Compress", Tool("kdu_compress"));
    SetSetting("KDU Render", Tool("kdu_render"));
    SetSetting("KDU Transcode", Tool("kdu_transcode"));
  }
  // The answer is queued before the click, because click() runs the handler at once and the file
  // dialog inside it needs the name.
  void Browse() {
    files_.QueueFileName(QString::fromStdString(source_.string()));
    Click(IDC_BROWSE);
  }
  CStillCompareDlg& Dialog() { return *dialog_; }
  // QAbstractButton::click() does nothing on a disabled button, so a control that is unexpectedly
  // disabled shows up as a missing result and not as an error here.
  void Click(int id) { Dialog().GetDlgItemAs<QAbstractButton>(id)->click(); }
  QString Text(int id) { return Dialog().GetDlgItemText(id); }
  // Resolves against folder_, not against the folder of source_; a test that moves the source
  // elsewhere must build its own paths.
  fs::path File(const char* name) { return folder_ / name; }

  ztc::ui::MessageBoxScript boxes_;
  ztc::ui::FileDialogScript files_;
  fs::path folder_, source_;
  // Declared last and so destroyed first: the dialog goes while the box and file scripts above
  // still exist.
  std::unique_ptr<CStillCompareDlg> dialog_;
};

}  // namespace

// Covers a start with no settings and no source: Compress waits for a source, the resolution
// slider for a result.
TEST_F(StillCompare, OpensWithDefaultsAndWritesMissingSettingsBack) {
  Open();
  EXPECT_EQ(Dialog().windowTitle(), "Still Image Demo");
  EXPECT_FALSE(Dialog().GetDlgItem(IDC_COMPRESS)->isEnabled());
  EXPECT_FALSE(Dialog().GetDlgItem(IDC_RESOLUTION)->isEnabled());
  EXPECT_EQ(Text(IDC_RESOLUTIONVALUE), "5");
  EXPECT_EQ(Text(IDC_LAYERSVALUE), "6");
  EXPECT_EQ(Text(IDC_ZOOMVALUE), "100%");
  EXPECT_EQ(Text(IDC_DESIREDSIZE), "32");
  EXPECT_EQ(Dialog().CompressProgram(), ".\\kdu_compress.exe");
  EXPECT_EQ(Dialog().ShowProgram(), ".\\kdu_show.exe");
  CRegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Norwend\\Ferrowin\\Settings", KEY_READ), ERROR_SUCCESS);
  char value[MAX_PATH];
  // QueryValue takes the buffer size in and hands the used length back through the same variable.
  ULONG size = sizeof value;
  DWORD type = 0;
  ASSERT_EQ(key.QueryValue("KDU Render", &type, value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, ".\\kdu_render.exe");

  // Quit with a desired size that is no unsigned number: reported, the dialog stays open; then it closes.
  Dialog().SetDlgItemText(IDC_DESIREDSIZE, "-3");
  // A bad number may already be reported while the text changes, as the 12x case in the next test
  // shows, so the list is emptied to count just what OK reports.
  boxes_.Clear();
  Click(IDOK);
  EXPECT_EQ(boxes_.Texts().size(), 1u);
  // -1 stands for a dialog that has not ended; the valid size below turns it into IDOK.
  EXPECT_EQ(Dialog().GetEndResult(), -1);
  Dialog().SetDlgItemText(IDC_DESIREDSIZE, "40");
  Click(IDOK);
  EXPECT_EQ(Dialog().GetEndResult(), IDOK);
}

// A whole comparison through the real tools: choose, compress, then a reduced stream by the sliders.
TEST_F(StillCompare, ComparesAtTheDesiredSizeAndDerivesReducedStreams) {
  UseTools();
  Open();
  Browse();
  EXPECT_EQ(Text(IDC_SOURCEFILE), "photo.bmp");
  EXPECT_EQ(Text(IDC_WIDTH), "256");
  EXPECT_EQ(Text(IDC_HEIGHT), "192");
  EXPECT_EQ(Text(IDC_BPP), "24");
  EXPECT_EQ(Text(IDC_BASESIZE), "145k");  // 54 + 256 x 192 x 3 bytes, rounded up
  // The JPEG is there as soon as the source is chosen, and the empty run list two lines on shows
  // that no outside tool made it.
  EXPECT_TRUE(fs::exists(File("photo.jpg")));
  EXPECT_TRUE(Dialog().GetDlgItem(IDC_COMPRESS)->isEnabled());
  EXPECT_TRUE(Dialog().ToolRuns().empty());

  Dialog().SetDlgItemText(IDC_DESIREDSIZE, "12");
  // The ratio uses the rounded size on display: 145 / 12 = 12.08. The exact byte count would give
  // 147510 / 12288 = 12.00.
  EXPECT_EQ(Text(IDC_JP2RATIO), "12.08");
  // Text that is no unsigned number is reported at once; the ratio keeps the previous size.
  Dialog().SetDlgItemText(IDC_DESIREDSIZE, "12x");
  EXPECT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(Text(IDC_JP2RATIO), "12.08");
  boxes_.Clear();
  Dialog().SetDlgItemText(IDC_DESIREDSIZE, "12");
  Click(IDC_COMPRESS);
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(Text(IDC_STATUS), "Done");
  // 12 k on 256 x 192: 2 bits per pixel.
  ASSERT_EQ(Dialog().ToolRuns().size(), 2u);
  EXPECT_EQ(Dialog().ToolRuns()[0].first, QString::fromStdString(Tool("kdu_compress")));
  // 12 x 1024 x 8 bits over 49152 pixels gives the rate 2.0, and the second rate is a sixth of it,
  // with six layers asked for.
  EXPECT_EQ(Dialog().ToolRuns()[0].second,
            QString::asprintf("-i \"%s\" -o \"%s\" -rate 2.000000,0.333333 Clayers=6", source_.c_str(),
                              File("photo.jp2").c_str()));
  // The last run is the render step, which turns the new JP2 back into a bitmap for display.
  EXPECT_EQ(Dialog().LastParameters(), QString::asprintf("-i \"%s\" -o \"%s\"", File("photo.jp2").c_str(),
                                                         File("photo_jp2.bmp").c_str()));
  ASSERT_TRUE(fs::exists(File("photo.jp2")));
  ASSERT_TRUE(fs::exists(File("photo_jp2.bmp")));
  ASSERT_TRUE(fs::exists(File("photo_tmp.jpg")));
  EXPECT_EQ(Text(IDC_SOURCECODESTREAM), "photo.jp2");
  EXPECT_TRUE(Dialog().GetDlgItem(IDC_RESOLUTION)->isEnabled());
  ASSERT_NE(Dialog().Jp2Image(), nullptr);
  EXPECT_EQ(Dialog().Jp2Image()->GetWidth(), 256u);
  const double jp2Kb = static_cast<double>(fs::file_size(File("photo.jp2"))) / 1024;
  EXPECT_NEAR(jp2Kb, 12, 2);
  // The shift drops the fraction, so this is a whole number, and 12 is the only one between 11.4
  // and 12.6. The JPEG must therefore hold 12288 to 13311 bytes.
  const double jpegKb = static_cast<double>(fs::file_size(File("photo_tmp.jpg")) >> 10);
  EXPECT_GT(jpegKb, 0.95 * 12);
  EXPECT_LT(jpegKb, 1.05 * 12);

  // Resolution 3: two levels fewer, the rebuilt file half the size in each direction.
  auto* resolution = Dialog().GetDlgItemAs<QSlider>(IDC_RESOLUTION);
  resolution->setSliderPosition(3);
  // SliderMove emits actionTriggered, as a drag does, and makes the slider position the value.
  resolution->triggerAction(QAbstractSlider::SliderMove);
  EXPECT_EQ(Text(IDC_RESOLUTIONVALUE), "3");
  // One change of the slider adds exactly two runs, the transcoder and then the renderer, to the
  // two from Compress.
  ASSERT_EQ(Dialog().ToolRuns().size(), 4u);
  // The full stream is resolution 5, so position 3 asks for 5 - 3 = 2 levels to be dropped.
  EXPECT_EQ(Dialog().ToolRuns()[2].second,
            QString::asprintf("-i \"%s\" -o \"%s\" -reduce 2 Clayers=6 -quiet", File("photo.jp2").c_str(),
                              File("photo_tmp.j2c").c_str()));
  EXPECT_EQ(Dialog().LastParameters(), QString::asprintf("-i \"%s\" -o \"%s\"", File("photo_tmp.jp2").c_str(),
                                                         File("photo_tmp_jp2.bmp").c_str()));
  ASSERT_TRUE(fs::exists(File("photo_tmp.j2c")));
  ASSERT_TRUE(fs::exists(File("photo_tmp.jp2")));
  // The dialog wraps the bare code-stream in a JP2 file itself, which adds 85 bytes. The script in
  // the last test relies on the same number.
  EXPECT_EQ(fs::file_size(File("photo_tmp.jp2")), fs::file_size(File("photo_tmp.j2c")) + 85);
  EXPECT_LT(fs::file_size(File("photo_tmp.jp2")), fs::file_size(File("photo.jp2")));
  EXPECT_EQ(Dialog().ReducedSize(), fs::file_size(File("photo_tmp.jp2")));
  EXPECT_EQ(Text(IDC_SOURCECODESTREAM), "photo_tmp.jp2");
  ASSERT_NE(Dialog().Jp2Image(), nullptr);
  // Each dropped level halves the width: 256, 128, 64.
  EXPECT_EQ(Dialog().Jp2Image()->GetWidth(), 64u);
  EXPECT_TRUE(fs::exists(File("photo_tmp_tmp.jpg")));
  // isVisible() is false for every child of a window that is not shown, so the slider's own state
  // counts only when the dialog is on screen.
  EXPECT_TRUE(Dialog().GetDlgItem(IDC_RESOLUTION)->isVisible() || !Dialog().isVisible());

  // The zoom starts no program.
  const size_t runs = Dialog().ToolRuns().size();
  auto* zoom = Dialog().GetDlgItemAs<QSlider>(IDC_ZOOM);
  zoom->setSliderPosition(20);
  zoom->triggerAction(QAbstractSlider::SliderMove);
  EXPECT_EQ(Text(IDC_ZOOMVALUE), "200%");
  EXPECT_EQ(Dialog().ToolRuns().size(), runs);
  // At 200% a pane covers 175 image pixels across, which leaves 256 - 175 = 81 to scroll.
  EXPECT_EQ(Dialog().View().WindowWidth(), 175);
  // Both panes pan together with the bars: End takes the bar's maximum, Home its start.
  auto* horizontal = Dialog().GetDlgItemAs<QScrollBar>(IDC_HSCROLL);
  // isHidden() looks at the bar's own flag and so works although the dialog has not been shown
  // yet.
  EXPECT_FALSE(horizontal->isHidden());
  EXPECT_EQ(horizontal->maximum(), 256 - 175);
  horizontal->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(Dialog().View().ScrollX(), 256 - 175);
  auto* vertical = Dialog().GetDlgItemAs<QScrollBar>(IDC_VSCROLL);
  vertical->setSliderPosition(10);
  vertical->triggerAction(QAbstractSlider::SliderMove);
  EXPECT_EQ(Dialog().View().ScrollY(), 10);
  horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(Dialog().View().ScrollX(), 0);
  EXPECT_EQ(Dialog().ToolRuns().size(), runs);

  // Back to the full stream (End on the layers slider keeps 6; resolution back to 5).
  resolution->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(Text(IDC_SOURCECODESTREAM), "photo.jp2");
  EXPECT_EQ(fs::file_size(source_), 54u + 256 * 192 * 3);

  Dialog().resize(Dialog().sizeHint());
  Dialog().show();
  // Lets the show and layout events run before the picture is taken.
  QCoreApplication::processEvents();
  const QPixmap shot = Dialog().grab();
  const fs::path file = ztc::testing::BinaryDir().parent_path() / "screenshots" / "Ferrowin-dialog-102.png";
  // QPixmap::save does not create folders.
  fs::create_directories(file.parent_path());
  EXPECT_TRUE(shot.save(QString::fromStdString(file.string())));
}

// Out of the box the tools are the ones in the program's folder, wherever the program was started from.
TEST_F(StillCompare, DefaultToolsAreFoundInTheProgramsFolderFromAnotherFolder) {
  // If the test ran in the program's own folder, the relative default paths would work either way
  // and the test would prove nothing.
  ASSERT_NE(fs::canonical(fs::current_path()), fs::canonical(ztc::testing::BinaryDir()));
  Open();
  EXPECT_EQ(Dialog().CompressProgram(), ".\\kdu_compress.exe");
  Browse();
  Click(IDC_COMPRESS);
  EXPECT_EQ(Text(IDC_STATUS), "Done");
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
  EXPECT_TRUE(fs::exists(File("photo.jp2")));
  EXPECT_TRUE(fs::exists(File("photo_jp2.bmp")));
}

// A source whose folder name holds quotes and an option reaches each tool as one argument.
TEST_F(StillCompare, ANameHoldingQuotesStaysOneArgument) {
  UseTools();
  // Put between plain quotes, this name would end the argument after x and begin a second -o
  // option.
  const fs::path odd = ztc::testing::WorkDir() / "x\" -o \"evil";
  fs::create_directories(odd);
  source_ = odd / "photo.bmp";
  ztc::imaging::testing::WritePhotoBmp(source_, 64, 48);
  Open();
  Browse();
  Click(IDC_COMPRESS);
  EXPECT_EQ(Text(IDC_STATUS), "Done");
  ASSERT_FALSE(Dialog().ToolRuns().empty());
  const auto arguments = ztc::files::SplitCommandLine(Dialog().ToolRuns()[0].second.toStdString());
  // The seven are -i, the source, -o, the result, -rate, the rates and Clayers, so the two paths
  // sit at 1 and 3.
  ASSERT_EQ(arguments.size(), 7u);
  EXPECT_EQ(arguments[1], source_.string());
  EXPECT_EQ(arguments[3], (odd / "photo.jp2").string());
  EXPECT_TRUE(fs::exists(odd / "photo.jp2"));
  // These are the places a split name would point to: x in the work folder, and evil relative to
  // the current folder.
  EXPECT_FALSE(fs::exists(ztc::testing::WorkDir() / "x"));
  EXPECT_FALSE(fs::exists("evil"));
}

// The full result and the rebuilt reduced JP2 of every reduction open in OpenJPEG's own JP2 reader at the
// size their code-stream holds.
TEST_F(StillCompare, EveryReducedJp2DecodesWithOpenJpegAtItsSize) {
  using ztc::testing::DecodedSize;
  UseTools();
  Open();
  Browse();
  Click(IDC_COMPRESS);
  ASSERT_EQ(Text(IDC_STATUS), "Done");
  EXPECT_EQ(ztc::testing::DecodeWithOpenJpeg(File("photo.jp2")), std::vector<DecodedSize>(3, {256, 192}));
  auto* resolution = Dialog().GetDlgItemAs<QSlider>(IDC_RESOLUTION);
  // Position 5 is the full stream checked above, so the loop takes the four reduced ones.
  for (int r = 4; r >= 1; --r) {
    SCOPED_TRACE(r);
    resolution->setSliderPosition(r);
    resolution->triggerAction(QAbstractSlider::SliderMove);
    ASSERT_EQ(Text(IDC_SOURCECODESTREAM), "photo_tmp.jp2");
    const int reduce = 5 - r;
    // Rounds up, as JPEG 2000 does when it halves. For r = 1, reduce is 4 and the size is (256 +
    // 15) >> 4 = 16 by (192 + 15) >> 4 = 12.
    const DecodedSize size{(256 + (1 << reduce) - 1) >> reduce, (192 + (1 << reduce) - 1) >> reduce};
    EXPECT_EQ(ztc::testing::DecodeWithOpenJpeg(File("photo_tmp.jp2")), std::vector<DecodedSize>(3, size));
  }
}

TEST_F(StillCompare, AWrongCompressPathReportsTheFailure) {
  UseTools();
  // Has to come after UseTools, which writes the same value.
  SetSetting("KDU Compress", (folder_ / "missing" / "kdu_compress.exe").string());
  Open();
  Browse();
  Click(IDC_COMPRESS);
  EXPECT_EQ(Text(IDC_STATUS), "Software Codec Failed");
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Encoding Failed!"});
  EXPECT_FALSE(fs::exists(File("photo.jp2")));
}

TEST_F(StillCompare, AnExistingResultIsShownWhenTheSourceIsChosen) {
  UseTools();
  Open();
  Browse();
  Dialog().SetDlgItemText(IDC_DESIREDSIZE, "8");
  Click(IDC_COMPRESS);
  const auto jp2Size = fs::file_size(File("photo.jp2"));
  // The second dialog starts with no memory of the first run, so what it shows must come from the
  // files on disk.
  dialog_.reset();
  Open();
  Browse();
  // The size box takes the found file's size rounded up to whole k: 8193 bytes would show as 9.
  EXPECT_EQ(Text(IDC_DESIREDSIZE), QString::number((jp2Size + 1023) / 1024));
  EXPECT_EQ(Text(IDC_SOURCECODESTREAM), "photo.jp2");
  ASSERT_NE(Dialog().Jp2Image(), nullptr);
  EXPECT_EQ(Dialog().Jp2Image()->GetWidth(), 256u);
}

// A source named in capitals: every derived file gets its own name, the source stays as it was.
TEST_F(StillCompare, ASourceInCapitalsIsNeverOverwritten) {
  UseTools();
  source_ = folder_ / "PHOTO.BMP";
  ztc::imaging::testing::WritePhotoBmp(source_, 64, 48);
  const auto size = fs::file_size(source_);
  Open();
  Browse();
  Dialog().SetDlgItemText(IDC_DESIREDSIZE, "2");
  Click(IDC_COMPRESS);
  EXPECT_EQ(Text(IDC_STATUS), "Done");
  EXPECT_EQ(fs::file_size(source_), size);
  // The stem keeps its capitals and the new extensions are in lower case.
  EXPECT_TRUE(fs::exists(File("PHOTO.jp2")));
  EXPECT_TRUE(fs::exists(File("PHOTO.jpg")));
  EXPECT_TRUE(fs::exists(File("PHOTO_tmp.jpg")));
}

// A transcoder that fails leaves no reduced file: the dialog says so and keeps going.
TEST_F(StillCompare, AFailedReductionReportsTheMissingFile) {
  UseTools();
  // Just the transcoder is missing, so Compress still works and the failure comes with the slider.
  SetSetting("KDU Transcode", (folder_ / "missing" / "kdu_transcode.exe").string());
  Open();
  Browse();
  Dialog().SetDlgItemText(IDC_DESIREDSIZE, "8");
  Click(IDC_COMPRESS);
  auto* layers = Dialog().GetDlgItemAs<QSlider>(IDC_LAYERS);
  layers->setSliderPosition(2);
  layers->triggerAction(QAbstractSlider::SliderMove);
  EXPECT_EQ(Text(IDC_STATUS), "JP2 File Not Found");
  EXPECT_FALSE(fs::exists(File("photo_tmp.jp2")));
  // A size of 0 marks that there is no reduced file.
  EXPECT_EQ(Dialog().ReducedSize(), 0u);
}

// A transcoder that hands the stream back whole makes the rebuilt file as big as the full one: the wait
// for its size to change ends all the same.
TEST_F(StillCompare, AnUnchangedStreamDoesNotHangTheReduction) {
  UseTools();
  const fs::path script = folder_ / "whole_transcode";
  // The tool is called as -i in -o out, so $2 is the input and $4 the output. tail starts at byte
  // 86 and so drops the 85 bytes ahead of the code-stream. The move at the end keeps a
  // half-written output from being seen under its final name.
  std::ofstream(script) << "#!/bin/sh\ntail -c +86 \"$2\" > \"$4.part\" && mv \"$4.part\" \"$4\"\n";
  // The script needs the execute bit to be started as a program.
  fs::permissions(script, fs::perms::owner_all);
  SetSetting("KDU Transcode", script.string());
  Open();
  Browse();
  Dialog().SetDlgItemText(IDC_DESIREDSIZE, "8");
  Click(IDC_COMPRESS);
  auto* layers = Dialog().GetDlgItemAs<QSlider>(IDC_LAYERS);
  layers->setSliderPosition(3);
  layers->triggerAction(QAbstractSlider::SliderMove);
  // The stream without its 85 bytes, wrapped again with 85, has exactly the size of the full file.
  EXPECT_EQ(Dialog().ReducedSize(), fs::file_size(File("photo.jp2")));
  EXPECT_EQ(Text(IDC_SOURCECODESTREAM), "photo_tmp.jp2");
}

#include "Applications/Lumivet/LumivetDlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Applications/Lumivet/FrameFiles.h"
#include "Applications/Lumivet/Resource.h"
#include "Applications/Lumivet/tests/StreamFixtures.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace fs = std::filesystem;
using lumivet::testing::Bytes;
using lumivet::testing::CodeStreamSpec;
using lumivet::testing::DecodedSize;

namespace {

// What the viewer stand-in reported about the file it was started on.
std::map<std::string, std::string> ViewerReport(const fs::path& frameFile) {
  // concat changes the path it is called on, hence the copy. It appends to the whole name, so
  // Temp_5.JP2 gives Temp_5.JP2.txt and keeps the first extension.
  const fs::path report = fs::path(frameFile).concat(".txt");
  std::map<std::string, std::string> fields;
  // The viewer runs on its own after the start, so the report may come late and events are pumped
  // until it exists. On giving up, the empty map makes the callers' field checks fail with an
  // empty string. Only existence is tested, so a report left by an earlier view of the same file
  // name would be taken at once; tests that view one name repeatedly and read its report remove
  // the old one first.
  if (!ztc::ui::testing::ProcessEventsUntil([&] { return fs::exists(report); })) return fields;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(": ");
    // Splits at the first ": " only, so a value may hold further colons. The line "argument 1:
    // .\Temp_5.JP2" gives the key "argument 1"; a line without the separator is skipped.
    if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return fields;
}

// Gives each test its own dialog, along with the scripts that stand in for message boxes and file
// dialogs. The helpers act through control ids, so they pass through the same handlers as a user's
// input.
class LumivetDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is constructed, so this has to
    // precede the dialog.
    ztc::ui::testing::UiApplication();
    dialog_ = std::make_unique<CLumivetDlg>();
    dialog_->Create();
  }

  CLumivetDlg& Dialog() { return *dialog_; }
  // QAbstractButton::click does nothing on a disabled button. A test that expects View Frame to
  // act, or to complain, must therefore have run a successful analysis before.
  void Click(int id) { Dialog().GetDlgItemAs<QAbstractButton>(id)->click(); }
  QString Text(int id) { return Dialog().GetDlgItemText(id); }
  QSlider* Slider() { return Dialog().GetDlgItemAs<QSlider>(IDC_FRAMESLIDER); }
  QLineEdit* FrameEdit() { return Dialog().GetDlgItemAs<QLineEdit>(IDC_FRAMETOVIEW); }

  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path path = ztc::testing::WorkDir() / name;
    lumivet::testing::WriteFile(path, bytes);
    return path;
  }
  void Pick(const fs::path& file) {
    // The answer is queued first because the click opens the file dialog and returns only when the
    // dialog has been dealt with.
    files_.QueueFileName(QString::fromStdString(file.string()));
    Click(IDC_BROWSE);
  }
  void Analyze(const fs::path& file) {
    Pick(file);
    Click(IDC_ANALYZE);
  }
  // A viewer folder holding the viewer stand-in, chosen with the viewer's Browse.
  fs::path UseViewerFolder(const fs::path& folder) {
    fs::create_directories(folder);
    // create_symlink throws when the link is already there, so a test can call this only once for
    // a given folder.
    fs::create_symlink(ztc::testing::BinaryDir() / "kdu_show", folder / "kdu_show");
    // The user picks the viewer program, not a folder; the dialog derives the folder by cutting
    // the file name off the end.
    files_.QueueFileName(QString::fromStdString((folder / "kdu_show").string()));
    Click(IDC_BROWSEKDU);
    return folder;
  }
  void ViewFrame(int frame) {
    // setText is not held back by an input validator, so any number can be entered here, and the
    // dialog takes it as the selected frame before the click.
    FrameEdit()->setText(QString::number(frame));
    Click(IDC_VIEWFRAME);
  }

  // Members are destroyed in reverse order, so with the dialog declared last both scripts exist
  // before it is created and outlive it.
  ztc::ui::MessageBoxScript boxes_;
  ztc::ui::FileDialogScript files_;
  std::unique_ptr<CLumivetDlg> dialog_;
};

// A fresh copy of the constant preamble, so that a caller can patch the header fields without
// touching the shared array.
Bytes Preamble() {
  return Bytes(lumivet::Jp2Preamble.begin(), lumivet::Jp2Preamble.end());
}

// The preamble with the image header of a code-stream: height, width, components, bits per component - 1.
Bytes Preamble(std::uint32_t width, std::uint32_t height, BYTE components, BYTE depthMinusOne) {
  Bytes p = Preamble();
  // Both sizes are stored as four bytes, highest first, with the height before the width although
  // the parameters come the other way round. A width of 1920 (0x780) puts 00 00 07 80 at bytes 52
  // to 55, and a height of 540 (0x21C) puts 00 00 02 1C at bytes 48 to 51.
  for (int i = 0; i < 4; ++i) {
    p[48 + i] = static_cast<BYTE>(height >> (24 - 8 * i));
    p[52 + i] = static_cast<BYTE>(width >> (24 - 8 * i));
  }
  // The component count is a two-byte field with the high byte first; the BYTE parameter only ever
  // fills the low one.
  p[56] = 0;
  p[57] = components;
  p[58] = depthMinusOne;
  return p;
}

// Takes the first part by value and appends to that copy, so the caller's buffer stays as it was.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Everything from an offset to the end; the offset must not exceed the size, or the iterator range
// is invalid. The tests pass 16 to drop a segment's header and keep its payload with any padding.
Bytes Slice(const Bytes& b, std::size_t from) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.end());
}

}  // namespace

TEST_F(LumivetDialog, OpensWithItsControlsAndTheDefaultViewerFolder) {
  EXPECT_EQ(Dialog().GetTemplateID(), 102u);
  EXPECT_EQ(Dialog().windowTitle(), "Lumivet");
  EXPECT_FALSE(Dialog().windowIcon().isNull());
  const std::pair<int, const char*> buttons[] = {{IDC_BROWSE, "Browse"},
                                                 {IDC_BROWSEKDU, "Browse"},
                                                 {IDC_ANALYZE, "Analyze!"},
                                                 {IDC_VIEWFRAME, "View Frame"},
                                                 {IDC_LUMA, "Luma"},
                                                 {IDC_CHROMA, "Chroma"},
                                                 {IDOK, "Quit"},
                                                 {IDCANCEL, "Cancel"}};
  for (auto [id, text] : buttons) EXPECT_EQ(Text(id), text) << id;
  for (int id :
       {IDC_DUMPFILE, IDC_KDUPATH, IDC_NUMFRAMES, IDC_FORMAT, IDC_LUMAFRAMENUM, IDC_CHROMAFRAMENUM}) {
    ASSERT_NE(Dialog().GetDlgItemAs<QLineEdit>(id), nullptr) << id;
    EXPECT_TRUE(Dialog().GetDlgItemAs<QLineEdit>(id)->isReadOnly()) << id;
  }
  EXPECT_TRUE(Dialog().GetDlgItemAs<QPushButton>(IDC_VIEWFRAME)->isDefault());
  // Until a stream file has been analyzed there is no frame to view and no video mode that could
  // tell whether luma and chroma are separate.
  EXPECT_FALSE(Dialog().GetDlgItem(IDC_VIEWFRAME)->isEnabled());
  EXPECT_FALSE(Dialog().GetDlgItem(IDC_LUMA)->isEnabled());
  EXPECT_FALSE(Dialog().GetDlgItem(IDC_CHROMA)->isEnabled());
  EXPECT_NE(Slider(), nullptr);
  // The trailing separator matters: ViewerProgram puts kdu_show.exe directly behind the folder
  // text, without adding one.
  EXPECT_EQ(Text(IDC_KDUPATH), ".\\");
  EXPECT_EQ(Dialog().ViewerFolder(), ".\\");

  Click(IDOK);
  EXPECT_EQ(Dialog().GetEndResult(), IDOK);
}

TEST_F(LumivetDialog, BrowsePicksTheStreamFileAndAnalyzeWantsOne) {
  // No file has been picked yet, so this click accounts for the first of the two boxes checked at
  // the end.
  Click(IDC_ANALYZE);
  const fs::path file = Write("capture 1.bin", lumivet::testing::StreamFileHeader(1));
  Pick(file);
  EXPECT_EQ(Dialog().DumpPath().toStdString(), file.string());
  EXPECT_EQ(Text(IDC_DUMPFILE), "capture 1.bin");
  const auto request = files_.Requests().back();
  EXPECT_EQ(request.defExt, "bin");
  EXPECT_EQ(request.filter, "Bin Files (*.bin)|*.bin||");
  // The flags are compared as a whole, so a further flag in the request would fail the test too.
  EXPECT_EQ(request.flags, OFN_HIDEREADONLY);

  files_.QueueCancel();
  Click(IDC_BROWSE);
  // Cancelling drops the path while the edit still shows the old name. The Analyze click below
  // therefore complains again, although a file name is visible.
  EXPECT_TRUE(Dialog().DumpPath().isEmpty());
  EXPECT_EQ(Text(IDC_DUMPFILE), "capture 1.bin");  // the edit keeps its text
  Click(IDC_ANALYZE);
  EXPECT_EQ(boxes_.Texts(),
            (std::vector<QString>{"You have to pick a file first!", "You have to pick a file first!"}));
}

TEST_F(LumivetDialog, AnalyzeRefusesFilesThatAreNoStreamFiles) {
  // Three ways to miss the eight-byte file header: nothing at all, a wrong fourth letter in an
  // otherwise complete header, and the right tag with only five bytes present.
  const std::pair<const char*, Bytes> cases[] = {
      {"empty.bin", {}},
      {"dumq.bin", {'D', 'U', 'M', 'Q', 0, 0, 0, 1}},
      {"short.bin", {'D', 'U', 'M', 'P', 0}},
  };
  for (const auto& [name, bytes] : cases) {
    boxes_.Clear();
    Analyze(Write(name, bytes));
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Invalid Dump file"}) << name;
  }
  boxes_.Clear();
  // A file that cannot be opened gets the same message as one with a bad header.
  Analyze(ztc::testing::WorkDir() / "missing.bin");
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Invalid Dump file"});
  EXPECT_FALSE(Dialog().GetDlgItem(IDC_VIEWFRAME)->isEnabled());
}

TEST_F(LumivetDialog, AnalyzeCountsRecordsTaggedSAndGrowsTheBufferSize) {
  Bytes file = lumivet::testing::StreamFileHeader(9);
  lumivet::testing::AppendRecord(file, "SMPL", Bytes(1000, 1));
  // Only the first letter of the tag decides whether a record counts, so SXXX is a frame like
  // SMPL, while QMPL below ends the walk. The valid SMPL record after it is not reached.
  lumivet::testing::AppendRecord(file, "SXXX", Bytes(1050, 2));
  lumivet::testing::AppendRecord(file, "SMPL", Bytes(1200, 3));
  lumivet::testing::AppendRecord(file, "QMPL", Bytes(10, 4));  // ends the count: the file is damaged there
  lumivet::testing::AppendRecord(file, "SMPL", Bytes(10, 5));
  Analyze(Write("three.bin", file));
  // The offset is that of the damaged record's own header: 8 bytes of file header, then 8 + 1000,
  // 8 + 1050 and 8 + 1200 for the counted records, which makes 3282.
  EXPECT_EQ(boxes_.Texts(),
            std::vector<QString>{"The file is damaged at offset 3282: record 4 does not start "
                                 "with a sample header. The 3 frames before it were counted."});
  EXPECT_EQ(Dialog().FrameCount(), 3);
  EXPECT_EQ(Text(IDC_NUMFRAMES), "3");
  EXPECT_EQ(Text(IDC_FORMAT), "9");
  // The largest counted record, 1200 bytes, plus 100 bytes of room.
  EXPECT_EQ(Dialog().BufferSize(), 1300);
  EXPECT_TRUE(Dialog().GetDlgItem(IDC_VIEWFRAME)->isEnabled());
  EXPECT_EQ(Slider()->minimum(), 1);
  EXPECT_EQ(Slider()->maximum(), 3);
  // Frame numbers start at 1, and an analysis selects the first frame.
  EXPECT_EQ(Text(IDC_FRAMETOVIEW), "1");
  EXPECT_EQ(Dialog().SelectedFrame(), 1);
  EXPECT_FALSE(Dialog().GetDlgItem(IDC_LUMA)->isEnabled());  // one-segment mode

  // A new analysis replaces count and mode; the buffer size only grows.
  Analyze(Write("one.bin", lumivet::testing::MakeStreamFile(3, {Bytes(20, 7)})));
  EXPECT_EQ(Dialog().FrameCount(), 1);
  EXPECT_EQ(Dialog().VideoMode(), 3);
  EXPECT_EQ(Dialog().BufferSize(), 1300);
  EXPECT_TRUE(Dialog().GetDlgItem(IDC_LUMA)->isEnabled());
  EXPECT_TRUE(Dialog().GetDlgItem(IDC_CHROMA)->isEnabled());
  EXPECT_TRUE(Dialog().GetDlgItemAs<QRadioButton>(IDC_LUMA)->isChecked());
}

TEST_F(LumivetDialog, HeaderOnlyFileShowsNoFramesAndViewingFails) {
  Analyze(Write("header.bin", lumivet::testing::StreamFileHeader(1)));
  EXPECT_EQ(Dialog().FrameCount(), 0);
  EXPECT_EQ(Text(IDC_NUMFRAMES), "0");
  EXPECT_TRUE(Dialog().GetDlgItem(IDC_VIEWFRAME)->isEnabled());
  // The slider keeps its lower end at 1 even with no frames, so frame 1 is selected although the
  // file does not hold it. View Frame is enabled all the same, and the failure shows only when the
  // sample is looked up.
  EXPECT_EQ(Slider()->minimum(), 1);
  Click(IDC_VIEWFRAME);
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Couldn't get selected Sample"});
}

TEST_F(LumivetDialog, ACutRecordIsNotCountedAndTheBoxSaysWhereTheFileIsDamaged) {
  // A record beyond the 2 MiB analysis buffer, a normal one, and one whose payload the file cuts short.
  const Bytes big(2097152 + 4096, 0xAB);
  const Bytes normal = lumivet::testing::MakeSegment({0xFF, 0x4F}, 2, 4);
  Bytes file = lumivet::testing::MakeStreamFile(4, {big, normal});
  lumivet::testing::AppendRecordHeader(file, "SMPL", 5000);
  file.insert(file.end(), 100, 0x11);
  Analyze(Write("truncated.bin", file));
  // Start of the third record's header: the file header, then an 8-byte record header and the
  // payload for each of the two whole records. That is 8 + 8 + 2101248 + 8 = 2101272, plus the
  // size of the normal segment.
  const std::int64_t third = 8 + 8 + static_cast<std::int64_t>(big.size()) + 8 + normal.size();
  EXPECT_EQ(boxes_.Texts(),
            std::vector<QString>{QString("The file is damaged at offset %1: record 3 should hold "
                                         "5000 bytes, but the file holds only 100 of them. The 2 "
                                         "frames before it were counted.")
                                     .arg(third)});
  EXPECT_EQ(Dialog().FrameCount(), 2);
  // The cut record adds nothing here, as its announced 5000 bytes are far below the first record's
  // 2101248.
  EXPECT_EQ(Dialog().BufferSize(), static_cast<std::int64_t>(big.size()) + 100);

  // A length far beyond the file: no frame, and nothing is allocated for the missing bytes.
  boxes_.Clear();
  Bytes huge = lumivet::testing::StreamFileHeader(1);
  // 0xFFFFFFF0 is 4294967280. The message must show it as a positive number, so the length may not
  // pass through a signed 32-bit type on its way there.
  lumivet::testing::AppendRecordHeader(huge, "SMPL", 0xFFFFFFF0u);
  huge.insert(huge.end(), 64, 0x22);
  Analyze(Write("huge.bin", huge));
  EXPECT_EQ(Dialog().FrameCount(), 0);
  EXPECT_EQ(boxes_.Texts(),
            std::vector<QString>{"The file is damaged at offset 8: record 1 should hold 4294967280 "
                                 "bytes, but the file holds only 64 of them. The 0 frames before "
                                 "it were counted."});

  // A record header that runs past the end of the file is not a record.
  boxes_.Clear();
  Bytes cut = lumivet::testing::MakeStreamFile(1, {Bytes(30, 3)});
  // Three bytes are fewer than a record header's eight, so the walk ends quietly after the first
  // record instead of reporting damage.
  cut.insert(cut.end(), {'S', 'M', 'P'});
  Analyze(Write("cut.bin", cut));
  EXPECT_EQ(Dialog().FrameCount(), 1);
  EXPECT_TRUE(boxes_.Calls().empty());
}

TEST_F(LumivetDialog, AKilledRecordingChecksUpToItsLastWholeRecordWithoutAWord) {
  // Each segment is 56 bytes long, a 16-byte header and 40 bytes of payload; the frame number is
  // the part that differs.
  const auto frame = [](std::uint32_t n) { return lumivet::testing::MakeSegment(Bytes(40, 0x5A), n, 1); };
  const Bytes whole = lumivet::testing::MakeStreamFile(1, {frame(0), frame(1), frame(2)});
  // The zeroed tail of the writer's preallocation, and a record header whose sample never came.
  Bytes zeroTail = whole;
  zeroTail.insert(zeroTail.end(), 4096, 0);
  Bytes headerOnly = whole;
  // The announced 56 bytes fit into the 4096 zeros that follow, so the length check alone would
  // let this record count as a fourth frame. The count must stay at 3 and no box may appear.
  lumivet::testing::AppendRecordHeader(headerOnly, "SMPL", 56);
  headerOnly.insert(headerOnly.end(), 4096, 0);
  for (const auto& [name, bytes] : {std::pair{"tail.bin", zeroTail}, std::pair{"header.bin", headerOnly}}) {
    boxes_.Clear();
    Analyze(Write(name, bytes));
    EXPECT_TRUE(boxes_.Calls().empty()) << name;
    EXPECT_EQ(Dialog().FrameCount(), 3) << name;
    EXPECT_EQ(Slider()->maximum(), 3) << name;
  }
}

TEST_F(LumivetDialog, SliderAndFrameEditFollowEachOther) {
  Analyze(Write("five.bin", lumivet::testing::MakeStreamFile(1, std::vector<Bytes>(5, Bytes(40, 9)))));
  // triggerAction takes the path of a key press or a click on the slider, whereas setValue would
  // skip the action signal that a handler may rely on.
  Slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Text(IDC_FRAMETOVIEW), "2");
  EXPECT_EQ(Dialog().SelectedFrame(), 2);
  Slider()->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(Text(IDC_FRAMETOVIEW), "5");
  EXPECT_EQ(Slider()->value(), 5);
  Slider()->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(Text(IDC_FRAMETOVIEW), "1");
  EXPECT_EQ(Dialog().SelectedFrame(), 1);

  // Dragging, then typing a digit: the slider moves at the first keystroke.
  Slider()->setSliderDown(true);
  Slider()->setSliderPosition(4);
  Slider()->setSliderDown(false);
  EXPECT_EQ(Text(IDC_FRAMETOVIEW), "4");
  EXPECT_EQ(Dialog().SelectedFrame(), 4);
  // With the old text selected, the typed digit replaces the 4; otherwise the edit would hold two
  // digits and name a frame outside the file.
  FrameEdit()->selectAll();
  QTest::keyClick(FrameEdit(), Qt::Key_3);
  EXPECT_EQ(Text(IDC_FRAMETOVIEW), "3");
  EXPECT_EQ(Slider()->value(), 3);
  EXPECT_EQ(Dialog().SelectedFrame(), 3);
  QTest::keyClick(FrameEdit(), Qt::Key_A);  // digits only
  EXPECT_EQ(Text(IDC_FRAMETOVIEW), "3");
  EXPECT_TRUE(boxes_.Calls().empty());

  // No range check on entry: numbers outside the file fail when viewed.
  for (int frame : {9, 0}) {
    boxes_.Clear();
    ViewFrame(frame);
    EXPECT_EQ(Dialog().SelectedFrame(), frame);
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Couldn't get selected Sample"}) << frame;
  }
}

TEST_F(LumivetDialog, ViewingFiveOfAPalFileWithTheDefaultFolderWritesAndShowsTemp5) {
  const Bytes codeStream = lumivet::testing::EncodeCodeStream({.width = 1920, .height = 540});
  ASSERT_FALSE(codeStream.empty());
  std::vector<Bytes> samples;
  for (std::uint32_t n = 1; n <= 5; ++n) samples.push_back(lumivet::testing::MakeSegment(codeStream, n, 1));
  Analyze(Write("pal.bin", lumivet::testing::MakeStreamFile(1, samples)));
  fs::create_symlink(ztc::testing::BinaryDir() / "kdu_show", ztc::testing::WorkDir() / "kdu_show");

  ViewFrame(5);
  EXPECT_TRUE(boxes_.Calls().empty());
  const fs::path written = ztc::testing::WorkDir() / "Temp_5.JP2";
  // The segment's 16-byte header gives way to the 85-byte preamble, whose size fields are filled
  // in from the code-stream: 1920 by 540, one component, 7 for 8 bits.
  EXPECT_EQ(lumivet::testing::ReadFile(written), Concat(Preamble(1920, 540, 1, 7), Slice(samples[4], 16)));
  auto report = ViewerReport(written);
  EXPECT_EQ(report["arguments"], "1");
  EXPECT_EQ(report["argument 1"], ".\\Temp_5.JP2");  // started as .\kdu_show.exe .\Temp_5.JP2
  EXPECT_EQ(report["format"], "JP2");
  EXPECT_EQ(report["width"], "1920");
  EXPECT_EQ(report["height"], "540");
  EXPECT_EQ(report["components"], "1");
  EXPECT_TRUE(fs::exists(ztc::testing::WorkDir() / "Temp_5.JP2.png"));
  // The decoder's result has one entry for each component, so a single entry also confirms the
  // component count.
  EXPECT_EQ(lumivet::testing::DecodeWithOpenJpeg(written), (std::vector<DecodedSize>{{1920, 540}}));
}

// The JP2 frame files of the one-segment modes decode with OpenJPEG's own reader at their real size.
TEST_F(LumivetDialog, Jp2FrameFilesOfEveryOneSegmentSizeDecodeWithOpenJpeg) {
  const fs::path folder = UseViewerFolder(ztc::testing::WorkDir() / "viewer");
  struct Case {
    std::uint8_t mode;
    int width, height, components;
  };
  const Case cases[] = {{0, 720, 244, 1}, {1, 720, 288, 3}, {8, 720, 486, 3}, {9, 720, 576, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const Bytes payload = lumivet::testing::EncodeCodeStream({.width = c.width,
                                                              .height = c.height,
                                                              .components = c.components,
                                                              .values = std::vector<int>(c.components, 90)});
    ASSERT_FALSE(payload.empty());
    Analyze(Write("sd.bin", lumivet::testing::MakeStreamFile(
                                c.mode, {lumivet::testing::MakeSegment(payload, 1, c.mode)})));
    ViewFrame(1);
    EXPECT_TRUE(boxes_.Calls().empty());
    const fs::path written = folder / "Temp_1.JP2";
    const Bytes bytes = lumivet::testing::ReadFile(written);
    // Guards the range below: taking the first 85 bytes of a shorter file would run past its end.
    ASSERT_GT(bytes.size(), 85u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 85),
              Preamble(static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height),
                       static_cast<BYTE>(c.components), 7));
    // These code-streams have no sub-sampling, so each component has the full picture size.
    EXPECT_EQ(
        lumivet::testing::DecodeWithOpenJpeg(written),
        std::vector<DecodedSize>(static_cast<std::size_t>(c.components), DecodedSize{c.width, c.height}));
  }
}

TEST_F(LumivetDialog, OneSegmentModesWriteTheCodeStreamOrTheChipsJp2UnderAJp2Name) {
  const fs::path folder = UseViewerFolder(ztc::testing::WorkDir() / "viewer");
  struct Case {
    std::uint8_t mode;
    CodeStreamSpec spec;
    const char* format;  // as the viewer sniffs it
    std::vector<DecodedSize> sizes;
  };
  const Case cases[] = {
      // A payload that is not a bare code-stream (the chip's JP2 form) is written as it stands.
      {0, {.components = 3, .values = {90, 120, 150}, .jp2 = true}, "JP2", {{64, 48}, {64, 48}, {64, 48}}},
      // Mode 4 is always written bare, even under the .JP2 name.
      {4, {}, "J2C", {{64, 48}}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    const Bytes payload = lumivet::testing::EncodeCodeStream(c.spec);
    ASSERT_FALSE(payload.empty());
    const Bytes sample = lumivet::testing::MakeSegment(payload, 1, c.mode);
    // Both rounds write Temp_1.JP2 into the same folder. Without this the second round would read
    // the first round's report and see the wrong format.
    fs::remove(folder / "Temp_1.JP2.txt");
    Analyze(
        Write("mode" + std::to_string(c.mode) + ".bin", lumivet::testing::MakeStreamFile(c.mode, {sample})));
    ViewFrame(1);
    EXPECT_TRUE(boxes_.Calls().empty());
    const fs::path written = folder / "Temp_1.JP2";
    // No preamble goes in front in either case; the file is the sample without its 16-byte segment
    // header.
    EXPECT_EQ(lumivet::testing::ReadFile(written), Slice(sample, 16));
    auto report = ViewerReport(written);
    EXPECT_EQ(report["format"], c.format);
    EXPECT_EQ(report["components"], std::to_string(c.sizes.size()));
    EXPECT_EQ(lumivet::testing::DecodeWithOpenJpeg(written), c.sizes);
  }
}

TEST_F(LumivetDialog, TwoSegmentLayerFirstSampleWritesTheLumaOrChromaCodeStreamByTheRadioButtons) {
  const fs::path folder = UseViewerFolder(ztc::testing::WorkDir() / "viewer");
  const Bytes luma = lumivet::testing::EncodeCodeStream({.values = {100}});
  // A horizontal step of 2 halves the chroma width, which is why the decoded components below
  // measure 32 by 48 against 64 by 48 for luma.
  const Bytes chroma = lumivet::testing::EncodeCodeStream({.components = 2, .dx = 2, .values = {128, 200}});
  // The chroma segment comes first in the sample, luma second. The four bytes of the frame number
  // all differ, so a wrong byte order would show: 0x01020304 is 16909060.
  const Bytes sample = lumivet::testing::MakeTwoSegmentSample(chroma, luma, 0x01020304, 3);
  Analyze(Write("hd.bin", lumivet::testing::MakeStreamFile(3, {sample})));

  ViewFrame(1);
  EXPECT_EQ(Text(IDC_LUMAFRAMENUM), "16909060");
  EXPECT_EQ(Text(IDC_CHROMAFRAMENUM), "16909060");
  // A segment is its 16-byte header plus the payload rounded up to a multiple of four, so a
  // payload of 101 bytes would take 16 + 104 = 120. The luma code-stream starts another 16 bytes
  // further on, behind its own header.
  const std::size_t chromaSize = 16 + (chroma.size() + 3) / 4 * 4;
  EXPECT_EQ(lumivet::testing::ReadFile(folder / "Temp_1_Luma.J2C"), Slice(sample, chromaSize + 16));
  EXPECT_EQ(lumivet::testing::DecodeWithOpenJpeg(folder / "Temp_1_Luma.J2C"),
            (std::vector<DecodedSize>{{64, 48}}));
  EXPECT_EQ(ViewerReport(folder / "Temp_1_Luma.J2C")["components"], "1");

  // The first view went with Luma, which the analysis had left checked. The choice is read when
  // View Frame is clicked, so the second view of the same frame writes the other segment.
  Dialog().GetDlgItemAs<QRadioButton>(IDC_CHROMA)->click();
  Click(IDC_VIEWFRAME);
  EXPECT_EQ(lumivet::testing::ReadFile(folder / "Temp_1_Chroma.J2C"),
            Bytes(sample.begin() + 16, sample.begin() + chromaSize));
  EXPECT_EQ(lumivet::testing::DecodeWithOpenJpeg(folder / "Temp_1_Chroma.J2C"),
            (std::vector<DecodedSize>{{32, 48}, {32, 48}}));
  EXPECT_EQ(ViewerReport(folder / "Temp_1_Chroma.J2C")["components"], "2");
  // The two segments are not merged here, because their code-streams are not in component-first
  // order.
  EXPECT_FALSE(fs::exists(folder / "Temp_1.JP2"));
  EXPECT_TRUE(boxes_.Calls().empty());
}

TEST_F(LumivetDialog, TwoSegmentComponentFirstSamplesAreMergedIntoOneJp2WhateverTheRadioButtonsSay) {
  const fs::path folder = UseViewerFolder(ztc::testing::WorkDir() / "viewer");
  struct Case {
    std::uint8_t mode;
    int width;
    int height;
  };
  for (const Case c : {Case{3, 1920, 540}, Case{6, 1280, 720}}) {
    SCOPED_TRACE(c.mode);
    // The component-first order, OPJ_CPRL, makes the dialog merge the two segments instead of
    // writing the chosen one.
    const Bytes luma = lumivet::testing::EncodeCodeStream(
        {.width = c.width, .height = c.height, .values = {100}, .order = OPJ_CPRL});
    const Bytes chroma = lumivet::testing::EncodeCodeStream({.width = c.width,
                                                             .height = c.height,
                                                             .components = 2,
                                                             .dx = 2,
                                                             .values = {128, 200},
                                                             .order = OPJ_CPRL});
    Analyze(Write("hd.bin", lumivet::testing::MakeStreamFile(
                                c.mode, {lumivet::testing::MakeTwoSegmentSample(chroma, luma, 9, c.mode)})));
    // Chroma is chosen on purpose: the merged file must still be written, and no Temp_1_Chroma.J2C
    // may appear.
    Dialog().GetDlgItemAs<QRadioButton>(IDC_CHROMA)->click();
    fs::remove(folder / "Temp_1.JP2.txt");
    ViewFrame(1);
    EXPECT_TRUE(boxes_.Calls().empty());
    const fs::path merged = folder / "Temp_1.JP2";
    const Bytes bytes = lumivet::testing::ReadFile(merged);
    // Three components, one from luma and two from chroma. The header states the full picture
    // size, although the chroma components are only half as wide.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 85), Preamble(c.width, c.height, 3, 7));
    EXPECT_FALSE(fs::exists(folder / "Temp_1_Chroma.J2C"));
    // OpenJPEG's decoder takes three components with sub-sampled chroma for YCbCr and hands them back as
    // full-size RGB.
    const std::vector<DecodedSize> sizes(3, DecodedSize{c.width, c.height});
    // The image header states the code-stream's size, so OpenJPEG's JP2 reader takes the file at any size.
    EXPECT_EQ(lumivet::testing::DecodeWithOpenJpeg(merged), sizes);

    auto report = ViewerReport(merged);
    EXPECT_EQ(report["width"], std::to_string(c.width));
    EXPECT_EQ(report["components"], "3");
    // The report counts components from 0, so component 1 is the first chroma component: 960x540
    // in the first round, 640x720 in the second.
    EXPECT_EQ(report["component 1"],
              std::to_string(c.width / 2) + "x" + std::to_string(c.height) + " dx 2 dy 1 precision 8");
    // Luma about 100, Cb about 128, Cr about 200: a red picture.
    const QImage picture(QString::fromStdString((folder / "Temp_1.JP2.png").string()));
    ASSERT_FALSE(picture.isNull());
    const QColor pixel = picture.pixelColor(c.width / 2, c.height / 2);
    // The usual conversion gives red 100 + 1.402 * 72 = 201, green 100 - 0.714 * 72 = 49 and blue
    // 100, all within the tolerance. Swapped chroma components would give red 100 and blue about
    // 228 and so fail.
    EXPECT_NEAR(pixel.red(), 203, 8);
    EXPECT_NEAR(pixel.green(), 50, 8);
    EXPECT_NEAR(pixel.blue(), 103, 8);
  }
}

TEST_F(LumivetDialog, TwoSegmentSamplesThatCannotBeSplitOrMergedStayInsideTheSample) {
  const fs::path folder = UseViewerFolder(ztc::testing::WorkDir() / "viewer");
  // One segment only, in a two-segment file: the whole sample stands for both segments.
  const Bytes single = lumivet::testing::MakeSegment(lumivet::testing::EncodeCodeStream({}), 4, 6);
  Analyze(Write("single.bin", lumivet::testing::MakeStreamFile(6, {single})));
  ViewFrame(1);
  // The radio button still picks the name, Luma by default, but the content is the whole single
  // segment without its header.
  EXPECT_EQ(lumivet::testing::ReadFile(folder / "Temp_1_Luma.J2C"), Slice(single, 16));
  EXPECT_EQ(Text(IDC_LUMAFRAMENUM), "4");
  EXPECT_TRUE(boxes_.Calls().empty());

  // A component-first luma segment behind a chroma segment without any code-stream: no merged file.
  const Bytes luma = lumivet::testing::EncodeCodeStream({.order = OPJ_CPRL});
  Analyze(Write("broken.bin", lumivet::testing::MakeStreamFile(
                                  3, {lumivet::testing::MakeTwoSegmentSample(Bytes(40, 0x01), luma, 1, 3)})));
  ViewFrame(1);
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Failed to create JP2 File"});
  // A failed merge must not leave a partial file under the frame's name.
  EXPECT_FALSE(fs::exists(folder / "Temp_1.JP2"));

  // A record of length 0 has no code-stream to write.
  boxes_.Clear();
  // An empty record still counts as a frame and is found when viewed, so the failure comes from
  // writing the file and not from looking up the sample.
  Analyze(Write("gap.bin", lumivet::testing::MakeStreamFile(2, {Bytes()})));
  ViewFrame(1);
  EXPECT_EQ(boxes_.Texts(), (std::vector<QString>{"Failed to create J2C File", "Failed to make J2C file"}));
}

TEST_F(LumivetDialog, ViewerGetsTheFrameFileAsOneArgumentWhateverTheFolderHolds) {
  // Blanks, quotes and a backslash in one name exercise the quoting of the parameter. The part "v"
  // travels as \"v\", while the backslash in a\b stays single because no quote follows it.
  const fs::path folder = UseViewerFolder(ztc::testing::WorkDir() / "kdu tools \"v\" a\\b");
  EXPECT_EQ(Dialog().ViewerFolder().toStdString(), folder.string() + "/");
  const Bytes sample = lumivet::testing::MakeSegment(lumivet::testing::EncodeCodeStream({}), 1, 4);
  Analyze(Write("odd.bin", lumivet::testing::MakeStreamFile(4, {sample})));
  ViewFrame(1);
  auto report = ViewerReport(folder / "Temp_1.JP2");
  EXPECT_EQ(report["arguments"], "1");
  EXPECT_EQ(report["argument 1"], (folder / "Temp_1.JP2").string());
  EXPECT_EQ(report["components"], "1");
}

TEST_F(LumivetDialog, ViewerFolderFromBrowseIsStoredAndReadByTheNextDialog) {
  // The folder's own name holds the file name; the folder is what precedes the name at the end.
  const fs::path folder = ztc::testing::WorkDir() / "kdu_show.exe tools";
  // The folder is never created: the dialog works on the returned name alone. Cutting at the first
  // kdu_show.exe in the path would lose the folder's own name.
  files_.QueueFileName(QString::fromStdString((folder / "kdu_show.exe").string()));
  Click(IDC_BROWSEKDU);
  const std::string expected = folder.string() + "/";
  EXPECT_EQ(Text(IDC_KDUPATH).toStdString(), expected);
  const auto request = files_.Requests().back();
  EXPECT_EQ(request.fileName, "kdu_show.exe");
  EXPECT_EQ(request.filter, "kdu_show.exe|kdu_show.exe||");

  files_.QueueCancel();
  Click(IDC_BROWSEKDU);
  // Cancelling here keeps the folder, unlike cancelling the stream file's Browse, which clears the
  // path.
  EXPECT_EQ(Dialog().ViewerFolder().toStdString(), expected);

  // The first dialog is still open at this point, so the folder must have been stored when it was
  // picked and not when the dialog closes.
  CLumivetDlg next;
  next.Create();
  EXPECT_EQ(next.GetDlgItemText(IDC_KDUPATH).toStdString(), expected);
}

TEST_F(LumivetDialog, ScreenshotOfTheAnalysedDialog) {
  // Mode 3 enables the radio buttons, and twelve frames leave the slider room for a page step, so
  // the picture shows the controls in use.
  Analyze(Write("capture.bin", lumivet::testing::MakeStreamFile(3, std::vector<Bytes>(12, Bytes(64, 9)))));
  Slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  Dialog().resize(Dialog().sizeHint());
  Dialog().show();
  // Lets the pending layout and paint events run before the picture is taken.
  QCoreApplication::processEvents();
  const QPixmap shot = Dialog().grab();
  ASSERT_FALSE(shot.isNull());
  const fs::path file = ztc::testing::BinaryDir().parent_path() / "screenshots" / "Lumivet-dialog-102.png";
  fs::create_directories(file.parent_path());
  // The picture is compared with nothing; the test fails only when grabbing or saving it does not
  // work.
  EXPECT_TRUE(shot.save(QString::fromStdString(file.string())));
}

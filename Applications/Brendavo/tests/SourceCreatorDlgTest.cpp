// The source creator dialog driven by control id, with a stand-in for the board's encode graph.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <cstring>

#include "Applications/Brendavo/EncoderDefaults.h"
#include "Applications/Brendavo/Resource.h"
#include "Applications/Brendavo/SourceCreatorDlg.h"
#include "Applications/Brendavo/tests/TestImages.h"
#include "Platform/Files/Paths.h"
#include "Platform/Registry/RegKey.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/DialogControls.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Stands in for the board: each pass "encodes" by writing a writer's file with one record per source
// record, the record's payload being 16 bytes.
struct FakeGraphLog {
  // One pair per Build call, in call order. The tests read the number of passes from its size: one
  // for a plain run, two for a luma and chroma run.
  std::vector<std::pair<QString, QString>> builds;
  std::vector<BYTE> recordFirstBytes;
  int runs = 0;
  int teardowns = 0;
  // Returned by each Build. Setting it to E_FAIL before a run drives the dialog down its failure
  // path.
  HRESULT result = S_OK;
  bool delivers = true;  // false: the codec delivers nothing, the writer leaves an empty file
};

// Keeps a plain pointer to the fixture's log, so what a graph recorded can still be read after the
// dialog has destroyed that graph. The log must outlive every graph.
class FakeGraph final : public brendavo::EncodeGraph {
 public:
  explicit FakeGraph(FakeGraphLog* log) : log_(log) {}
  HRESULT Build(const QString& source, const QString& destination, tZtcKelEncoderType2Parms record) override {
    log_->builds.emplace_back(source, destination);
    log_->recordFirstBytes.push_back(reinterpret_cast<const BYTE*>(&record)[2]);
    source_ = source;
    destination_ = destination;
    return log_->result;
  }
  // Works synchronously: the destination file is complete when Run returns. It needs an earlier
  // Build, which supplies both paths.
  void Run() override {
    ++log_->runs;
    const Bytes raw = brendavo::testing::ReadAll(ztc::files::NativePath(source_.toStdString()));
    Bytes out;
    if (!log_->delivers) {
      brendavo::testing::WriteAll(ztc::files::NativePath(destination_.toStdString()), out);
      return;
    }
    // The output starts with this 8-byte header. Its last byte is 4 here, which lets the
    // high-definition test see that the joined file carries a 3 in the same place.
    out = {'D', 'U', 'M', 'P', 0, 0, 0, 4};
    // The raw file has a 10-byte header, then records of a 14-byte header and a payload. The bound
    // keeps the whole record header readable, including the length bytes.
    for (std::size_t at = 10; at + 14 <= raw.size();) {
      // The payload length is big-endian at offset 4 of the record header. Bytes 0, 0, 0, 16 give
      // 16, so the next record starts 14 + 16 = 30 bytes further on.
      const std::uint32_t length =
          (raw[at + 4] << 24) | (raw[at + 5] << 16) | (raw[at + 6] << 8) | raw[at + 7];
      out.insert(out.end(), {'S', 'M', 'P', 'L', 0, 0, 0, 16});
      // The first payload byte is repeated 16 times. A test can therefore recognise which source a
      // record came from, and any differing byte in the final file was written after this pass.
      out.insert(out.end(), 16, raw[at + 14]);
      at += 14 + length;
    }
    brendavo::testing::WriteAll(ztc::files::NativePath(destination_.toStdString()), out);
  }
  void StopAndRewind() override {}
  void TearDown() override { ++log_->teardowns; }

 private:
  FakeGraphLog* log_;
  QString source_, destination_;
};

class SourceCreatorDlgTest : public ::testing::Test {
 protected:
  // The application object has to exist before the first widget is constructed. The factory hands
  // out a new FakeGraph on each call, all of them writing to the same log, so the passes of one
  // run add up there.
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    dlg_ =
        std::make_unique<CSourceCreatorDlg>(nullptr, [this] { return std::make_unique<FakeGraph>(&graph_); });
    dlg_->Create();
  }
  // Uses QAbstractButton::click, so the dialog's own handlers run and a checkable button toggles.
  // On a disabled button it does nothing.
  void Click(int id) { dlg_->GetDlgItemAs<QAbstractButton>(id)->click(); }
  QListWidget* List() { return dlg_->GetDlgItemAs<QListWidget>(IDC_SOURCES); }
  QComboBox* Combo(int id) { return dlg_->GetDlgItemAs<QComboBox>(id); }
  // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user. Emitting
  // it by hand lets handlers connected to that signal run.
  void Choose(int id, int row) {
    Combo(id)->setCurrentIndex(row);
    emit Combo(id)->activated(row);
  }
  // Writes a picture of one colour, two rows high, into the test's work directory and returns its
  // path. The colour is 0xRRGGBB.
  QString Image(const char* name, int width, std::uint32_t colour) {
    const fs::path path = ztc::testing::WorkDir() / name;
    brendavo::testing::WriteBmp24(path, width, 2, [=](int, int) { return colour; });
    return QString::fromStdString(path.string());
  }
  // The answer is queued before the click, because the click is what asks for a file name.
  void Destination(const QString& path) {
    files_.QueueFileName(path);
    Click(IDC_BROWSE_DESTINATION);
  }
  // Several paths go in as one newline-separated answer, the way a multiple selection comes back
  // from one file dialog.
  void Add(const QStringList& paths) {
    files_.QueueFileName(paths.join('\n'));
    Click(IDC_ADD_SOURCES);
  }

  // Declaration order matters: members are destroyed in reverse, so the dialog goes first, while
  // the scripts and the log it uses still exist.
  ztc::ui::MessageBoxScript boxes_;
  ztc::ui::FileDialogScript files_;
  FakeGraphLog graph_;
  std::unique_ptr<CSourceCreatorDlg> dlg_;
};

// Nothing is clicked here, so the registry values read below were stored while the dialog was
// being constructed and created.
TEST_F(SourceCreatorDlgTest, FirstStartStoresTheDefaults) {
  EXPECT_EQ(dlg_->windowTitle(), "RavoSourceEncoder");
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_DESTINATION), "C:\\Blahblah.bin");
  EXPECT_EQ(Combo(IDC_DEPTH)->currentText(), "8-bit");
  EXPECT_EQ(Combo(IDC_PACKING)->currentText(), "8-bit YUY2");
  // The dialog has not been shown, so isVisible would be false for every control. isVisibleTo asks
  // whether the control would appear if the dialog did.
  EXPECT_FALSE(dlg_->GetDlgItem(IDC_CHROMA_PARAMETERS)->isVisibleTo(dlg_.get()));

  CRegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Norwend\\Brendavo\\Settings"), ERROR_SUCCESS);
  DWORD frames = 0, pllDec = 0;
  EXPECT_EQ(key.QueryDWORDValue("Frames", frames), ERROR_SUCCESS);
  EXPECT_EQ(key.QueryDWORDValue("PLL HI Dec", pllDec), ERROR_SUCCESS);
  EXPECT_EQ(frames, 1u);
  EXPECT_EQ(pllDec, 8u);
  BYTE stored[240];
  // In and out parameter: it passes the buffer's capacity in.
  ULONG size = sizeof stored;
  ASSERT_EQ(key.QueryBinaryValue("Encoder Parms B", stored, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(stored, &dlg_->RecordA(), 240), 0);
}

// Reads the record by byte offset, so a change of field order, width or padding fails here even if
// the values assigned stay the same. Wider numbers are put together low byte first.
TEST(EncoderDefaults, BuiltInRecordBytes) {
  tZtcKelEncoderType2Parms parms;
  brendavo::SetDefaultEncoderParms(&parms);
  const BYTE* b = reinterpret_cast<const BYTE*>(&parms);
  EXPECT_EQ(Bytes(b, b + 16), (Bytes{4, 0, 5, 3, 3, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 1}));
  // Nineteen 16-bit values at offsets 16 to 53. For i = 1 the bytes at 18 and 19 are combined and
  // must give 17.
  const int steps[19] = {1, 17, 18, 19, 13, 14, 15, 9, 10, 11, 5, 6, 7, 1, 2, 3, 0, 0, 0};
  for (int i = 0; i < 19; ++i) EXPECT_EQ(b[16 + 2 * i] | (b[17 + 2 * i] << 8), steps[i]) << i;
  EXPECT_EQ(b[56] | (b[57] << 8), 320);
  EXPECT_EQ(b[94 + 36] | (b[95 + 36] << 8), 626);
  EXPECT_EQ(b[132] | (b[133] << 8), 896);
  EXPECT_EQ(b[175], 229);
  // Combines three bytes: 0, 0 and 2 give 2 << 16 = 131072. Byte 239 is not compared.
  EXPECT_EQ(b[236] | (b[237] << 8) | (b[238] << 16), 131072);
}

// The frame count is taken from the edit field at the moment of adding. The first source keeps the
// default 1, and the three added after the field was set to 4 get 4 each.
TEST_F(SourceCreatorDlgTest, SourcesGoInAfterTheSelectionAndDeleteRemovesOne) {
  Add({"C:\\pics\\a.bmp"});
  List()->setCurrentRow(0);
  dlg_->SetDlgItemText(IDC_FRAMES, "4");
  // None of these pictures exists on disk, so adding a source must not depend on the file being
  // there.
  Add({"C:\\pics\\b.bmp", "C:\\pics\\c.jpg", "C:\\pics\\d.gif"});
  EXPECT_EQ(dlg_->SourcePaths(),
            (QStringList{"C:\\pics\\a.bmp", "C:\\pics\\b.bmp", "C:\\pics\\c.jpg", "C:\\pics\\d.gif"}));
  EXPECT_EQ(dlg_->SourceFrames(), (std::vector<int>{1, 4, 4, 4}));
  EXPECT_EQ(List()->item(2)->text(), "c.jpg for 4 frames");
  const auto request = files_.Requests().back();
  EXPECT_EQ(request.defExt, "bmp");
  EXPECT_EQ(request.filter, "Bmp Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIFs (*.gif)|*.gif||");

  List()->setCurrentRow(1);
  // sendEvent delivers the key at once, without an event loop, so the list can be checked on the
  // next line. Row 1 is b.bmp, and c.jpg moves up into its place.
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(List(), &del);
  EXPECT_EQ(List()->count(), 3);
  EXPECT_EQ(dlg_->SourcePaths()[1], "C:\\pics\\c.jpg");

  dlg_->SetDlgItemText(IDC_FRAMES, "31");
  Add({"C:\\pics\\e.bmp"});
  EXPECT_EQ(List()->count(), 3);  // the range check refuses 31
  EXPECT_EQ(boxes_.Calls().size(), 1u);
}

TEST_F(SourceCreatorDlgTest, EightBitPackingsResetTheDepthAndHdDisablesTheLists) {
  Choose(IDC_PACKING, 4);  // "16-bit Y"
  Choose(IDC_DEPTH, 4);
  // Going from one 16-bit packing to another keeps the depth row. Choosing an 8-bit packing below
  // puts it back to row 0.
  Choose(IDC_PACKING, 7);  // "16-bit UVUV"
  EXPECT_EQ(Combo(IDC_DEPTH)->currentIndex(), 4);
  Choose(IDC_PACKING, 3);  // "8-bit UVUV"
  EXPECT_EQ(Combo(IDC_DEPTH)->currentIndex(), 0);

  // The button toggles, so the second click further down must undo the label, the visibility and
  // the disabling done by the first.
  Click(IDC_HD);
  EXPECT_TRUE(dlg_->GetDlgItem(IDC_CHROMA_PARAMETERS)->isVisibleTo(dlg_.get()));
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_ENCODER_PARAMETERS), "Luma Parameters");
  EXPECT_FALSE(Combo(IDC_DEPTH)->isEnabled());
  EXPECT_FALSE(Combo(IDC_PACKING)->isEnabled());
  Click(IDC_HD);
  EXPECT_FALSE(dlg_->GetDlgItem(IDC_CHROMA_PARAMETERS)->isVisibleTo(dlg_.get()));
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_ENCODER_PARAMETERS), "Encoder Parameters");
  EXPECT_TRUE(Combo(IDC_PACKING)->isEnabled());
}

// The text in the destination field is not what a run goes by. After the cancelled browse it still
// shows the default path, yet encoding is refused for want of a destination.
TEST_F(SourceCreatorDlgTest, CancelledBrowseLeavesNoDestination) {
  Add({Image("a.bmp", 4, 0xFFFFFF)});
  files_.QueueCancel();
  Click(IDC_BROWSE_DESTINATION);
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_DESTINATION), "C:\\Blahblah.bin");
  Click(IDC_ENCODE_SOURCE);
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"You must specify source and destination filenames!"});
  EXPECT_TRUE(graph_.builds.empty());
}

TEST_F(SourceCreatorDlgTest, SinglePassWritesTheUncompressedFileAndEncodesIt) {
  fs::create_directories(ztc::files::NativePath("C:\\out"));
  Destination("C:\\out\\clip.bin");
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_DESTINATION), "clip.bin");
  dlg_->SetDlgItemText(IDC_FRAMES, "2");
  Add({Image("a.bmp", 4, 0xFFFFFF), Image("b.bmp", 2, 0)});
  Click(IDC_ENCODE_SOURCE);

  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"File Created!"});
  ASSERT_EQ(graph_.builds.size(), 1u);
  EXPECT_EQ(graph_.builds[0], std::make_pair(QString("C:\\out\\clip_UNC.bin"), QString("C:\\out\\clip.bin")));
  // Two sources of two frames each make 4.
  EXPECT_EQ(dlg_->LastRunFrames(), 4);
  const Bytes raw = brendavo::testing::ReadAll(ztc::files::NativePath("C:\\out\\clip_UNC.bin"));
  // Each pixel takes two bytes: a 4 x 2 picture has a 16-byte payload and a 2 x 2 picture one of
  // 8. With two records per picture that is 10 + 60 + 44 = 114 bytes.
  ASSERT_EQ(raw.size(), 10u + 2 * (14 + 16) + 2 * (14 + 8));
  EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 10), (Bytes{'D', 'U', 'M', 'P', 0xFF, 0, 0, 4, 0x0F, 0x30}));
  // First payload byte of the first record, at offset 24: white has luma 235, which is 0xEB.
  EXPECT_EQ(raw[10 + 14], 0xEB);
  // After a successful run the bar is back at 0 but keeps the run's maximum. A run without data
  // leaves it at the maximum instead.
  EXPECT_EQ(dlg_->GetDlgItemAs<QProgressBar>(IDC_PROGRESS)->value(), 0);
  EXPECT_EQ(dlg_->GetDlgItemAs<QProgressBar>(IDC_PROGRESS)->maximum(), 60);
}

// A pass in which the codec delivered nothing: no "File Created!" for an empty file; the high-definition run
// has stepped through all four of its steps.
TEST_F(SourceCreatorDlgTest, ARunThatEncodedNothingSaysSoInsteadOfFileCreated) {
  fs::create_directories(ztc::files::NativePath("C:\\out"));
  graph_.delivers = false;
  Destination("C:\\out\\clip.bin");
  dlg_->SetDlgItemText(IDC_FRAMES, "1");
  Add({Image("a.bmp", 1920, 0xFFFFFF)});
  // The same dialog, source and destination serve both modes. The second round switches high
  // definition on, and clearing the boxes keeps the first round's message out of its check.
  for (bool hd : {false, true}) {
    SCOPED_TRACE(hd);
    if (hd) Click(IDC_HD);
    boxes_.Clear();
    Click(IDC_ENCODE_SOURCE);
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"No data from ZTC740"});
    auto* progress = dlg_->GetDlgItemAs<QProgressBar>(IDC_PROGRESS);
    EXPECT_EQ(progress->value(), progress->maximum()) << "the progress bar keeps its position";
  }
}

// A row "<name> for <n> frames" shows whole, however long the name.
TEST_F(SourceCreatorDlgTest, SourceRowsShowWhole) {
  dlg_->SetDlgItemText(IDC_FRAMES, "30");
  Add({Image("a_photograph_of_the_harbour_at_sunset_taken_from_the_pier.bmp", 4, 0), Image("b.bmp", 2, 0)});
  // The list gets its real width only when the dialog is shown and its layout has run.
  // sizeHintForColumn then gives the width the widest row needs.
  dlg_->show();
  QCoreApplication::processEvents();
  ASSERT_EQ(List()->count(), 2);
  EXPECT_GE(List()->viewport()->width(), List()->sizeHintForColumn(0));
}

TEST_F(SourceCreatorDlgTest, BadImageStopsTheRunBeforeTheGraph) {
  fs::create_directories(ztc::files::NativePath("C:\\out"));
  Destination("C:\\out\\clip.bin");
  // The width of 3 is refused although the second picture is valid: one bad source stops the whole
  // run.
  Add({Image("odd.bmp", 3, 0), Image("b.bmp", 2, 0)});
  Click(IDC_ENCODE_SOURCE);
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Width must be an even number"});
  EXPECT_TRUE(graph_.builds.empty());
}

TEST_F(SourceCreatorDlgTest, UncreatableSourceFileStillGoesToTheGraph) {
  // The folder is never created here, so the uncompressed file cannot be written. The run still
  // counts its 2 frames and hands the path to the graph.
  Destination("C:\\missing\\clip.bin");
  Add({Image("a.bmp", 4, 0), Image("b.bmp", 4, 0)});
  Click(IDC_ENCODE_SOURCE);
  ASSERT_EQ(graph_.builds.size(), 1u);
  EXPECT_EQ(graph_.builds[0].first, "C:\\missing\\clip_UNC.bin");
  EXPECT_EQ(dlg_->LastRunFrames(), 2);
}

TEST_F(SourceCreatorDlgTest, HighDefinitionRunJoinsLumaAndChromaPasses) {
  fs::create_directories(ztc::files::NativePath("C:\\out"));
  Destination("C:\\out\\clip.bin");
  dlg_->SetDlgItemText(IDC_FRAMES, "2");
  Add({Image("hd.bmp", 1920, 0xFFFFFF)});
  Click(IDC_HD);
  Click(IDC_ENCODE_SOURCE);

  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"File Created!"});
  // The luma pass comes first and the chroma pass second, each with its own uncompressed and
  // encoded file.
  ASSERT_EQ(graph_.builds.size(), 2u);
  EXPECT_EQ(graph_.builds[0],
            std::make_pair(QString("C:\\out\\clip_UNCY.bin"), QString("C:\\out\\clip_Y.bin")));
  EXPECT_EQ(graph_.builds[1],
            std::make_pair(QString("C:\\out\\clip_UNCC.bin"), QString("C:\\out\\clip_C.bin")));
  const Bytes luma = brendavo::testing::ReadAll(ztc::files::NativePath("C:\\out\\clip_UNCY.bin"));
  EXPECT_EQ(luma[8], 0x3C);
  // Last byte of the first record's 14-byte header. It differs between the passes: 0x14 for luma,
  // 0x17 for chroma.
  EXPECT_EQ(luma[10 + 13], 0x14);
  const Bytes chroma = brendavo::testing::ReadAll(ztc::files::NativePath("C:\\out\\clip_UNCC.bin"));
  EXPECT_EQ(chroma[10 + 13], 0x17);

  const Bytes out = brendavo::testing::ReadAll(ztc::files::NativePath("C:\\out\\clip.bin"));
  // Each joined record has an 8-byte header and both 16-byte payloads, chroma at 16 to 31 and luma
  // at 32 to 47 in the first one. Two records give 8 + 2 * 40 = 88 bytes.
  ASSERT_EQ(out.size(), 8u + 2 * (8 + 32));
  EXPECT_EQ(out[7], 3);
  EXPECT_EQ(out[16], 128);  // chroma (U of white) first
  // FakeGraph filled this payload with 128 throughout, so the 3 at its byte 9 was put there after
  // the passes. The same goes for the 2 in the luma half, which was filled with 235.
  EXPECT_EQ(out[16 + 9], 3);
  EXPECT_EQ(out[32], 235);  // then luma
  EXPECT_EQ(out[32 + 9], 2);
}

TEST_F(SourceCreatorDlgTest, FailedLumaGraphIsReported) {
  graph_.result = E_FAIL;
  Destination(QString::fromStdString((ztc::testing::WorkDir() / "clip.bin").string()));
  Add({Image("a.bmp", 4, 0)});
  Click(IDC_HD);
  Click(IDC_ENCODE_SOURCE);
  // E_FAIL is 0x80004005, shown in hexadecimal without a prefix. The single box also shows that no
  // second message follows for the chroma pass.
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Luma Graph Failed: 80004005"});
}

// Presses a button of the next modal dialog once it is up (bounded: about 10 s).
void PressInNextModal(int id) {
  // Call this before the click that opens the dialog: a modal dialog holds up its caller, and the
  // timer then fires inside the dialog's own event loop. The timer has no parent and deletes
  // itself.
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, id] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr) {
      if (auto* button = GetDlgItemAs<QAbstractButton>(modal, id)) button->click();
    }
    // The first modal dialog found ends the wait, even if it has no button with this id.
    // deleteLater is used because this code runs inside the timer's own signal.
    if (modal != nullptr || ++*tries > 1000) timer->deleteLater();
  });
  timer->start(10);
}

TEST_F(SourceCreatorDlgTest, ChromaParametersStoreTheDestinationAndFramesToo) {
  Destination("C:\\out\\new.bin");
  dlg_->SetDlgItemText(IDC_FRAMES, "7");
  Add({"C:\\pics\\a.bmp"});
  Click(IDC_HD);
  // Set up before the next click, which does not return until the parameter dialog is closed.
  PressInNextModal(IDOK);
  Click(IDC_CHROMA_PARAMETERS);

  CRegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Norwend\\Brendavo\\Settings"), ERROR_SUCCESS);
  DWORD frames = 0;
  EXPECT_EQ(key.QueryDWORDValue("Frames", frames), ERROR_SUCCESS);
  EXPECT_EQ(frames, 7u);
  char path[300] = {};
  ULONG chars = sizeof path;
  EXPECT_EQ(key.QueryStringValue("Output Path Name", path, &chars), ERROR_SUCCESS);
  EXPECT_STREQ(path, "C:\\out\\new.bin");
}

TEST_F(SourceCreatorDlgTest, QuitChecksTheFramesAndLeavingTheListClearsItsSelection) {
  Add({"C:\\pics\\a.bmp"});
  List()->setCurrentRow(0);
  // Sent straight to the list, so the test does not depend on the window system giving it real
  // focus.
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(List(), &out);
  EXPECT_TRUE(List()->selectedItems().isEmpty());

  // Shown so that isVisible can tell whether OK closed the dialog: 0 frames is refused and leaves
  // it open, 30 is accepted.
  dlg_->show();
  dlg_->SetDlgItemText(IDC_FRAMES, "0");
  Click(IDOK);
  EXPECT_TRUE(dlg_->isVisible());
  EXPECT_EQ(boxes_.Calls().size(), 1u);
  dlg_->SetDlgItemText(IDC_FRAMES, "30");
  Click(IDOK);
  EXPECT_FALSE(dlg_->isVisible());
  EXPECT_EQ(dlg_->FramesPerFile(), 30);
}

TEST_F(SourceCreatorDlgTest, Screenshot) {
  Add({"C:\\pics\\a.bmp", "C:\\pics\\b.bmp"});
  // The dialog is never shown, so it is given its preferred size by hand before grab renders it.
  dlg_->resize(dlg_->sizeHint());
  EXPECT_TRUE(dlg_->grab().save(
      QString::fromStdString((ztc::testing::BinaryDir() / ".." / "Brendavo.png").string())));
}

}  // namespace

namespace {

// The board graph itself, in a system where nothing is registered: the build fails at the writer.
TEST(SourceCreatorBoardGraph, FailedBuildIsLoggedAndEndsTheRunsQuietlyOrWithTheirMessage) {
  ztc::ui::testing::UiApplication();
  ztc::ui::MessageBoxScript boxes;
  ztc::ui::FileDialogScript files;
  // Made without a graph factory, unlike in the fixture, so the dialog uses its own graph. The
  // scripts are declared before it and so outlive it.
  CSourceCreatorDlg dlg;
  dlg.Create();
  const fs::path image = ztc::testing::WorkDir() / "a.bmp";
  brendavo::testing::WriteBmp24(image, 4, 2, [](int, int) { return 0u; });
  files.QueueFileName(QString::fromStdString((ztc::testing::WorkDir() / "clip.bin").string()));
  dlg.GetDlgItemAs<QAbstractButton>(IDC_BROWSE_DESTINATION)->click();
  files.QueueFileName(QString::fromStdString(image.string()));
  dlg.GetDlgItemAs<QAbstractButton>(IDC_ADD_SOURCES)->click();

  dlg.GetDlgItemAs<QAbstractButton>(IDC_ENCODE_SOURCE)->click();
  // In the plain mode the failed build shows no box and is found in the log alone. The
  // high-definition run below reports it in a box.
  EXPECT_TRUE(boxes.Texts().empty());
  const Bytes log = brendavo::testing::ReadAll(ztc::testing::WorkDir() / "VR_Error_Log.txt");
  const std::string text(log.begin(), log.end());
  EXPECT_NE(text.find("RAVOSOURCE"), std::string::npos) << text;
  EXPECT_NE(text.find("Couldn't get Dorvik Filter"), std::string::npos) << text;

  dlg.GetDlgItemAs<QAbstractButton>(IDC_HD)->click();
  dlg.GetDlgItemAs<QAbstractButton>(IDC_ENCODE_SOURCE)->click();
  ASSERT_EQ(boxes.Texts().size(), 1u);
  // Leaves the exact code open: a failing HRESULT has its top bit set, and the usual ones begin
  // with the digit 8.
  EXPECT_TRUE(boxes.Texts()[0].startsWith("Luma Graph Failed: 8")) << boxes.Texts()[0].toStdString();
}

}  // namespace

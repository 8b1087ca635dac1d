/*
 * Checks how firmware images are recognised and how the change dialog installs, backs up and
 * restores them. The tests put small made-up images into the driver's folder, open the dialog on
 * them, queue an answer for the file picker, click buttons and then compare the files left on
 * disk. Opening the dialog again within a test shows what it makes of the state the previous run
 * left behind. The image parsing functions are tested directly on files, without a dialog, and the
 * last test enters through the exported function.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Libraries/Zentrox/FirmwareDlg.h"
#include "Libraries/Zentrox/FirmwareImages.h"
#include "Libraries/Zentrox/Resource.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Libraries/Zentrox/tests/ModalAnswer.h"
#include "Libraries/Zentrox/tests/Screenshot.h"
#include "Platform/Files/SystemRoot.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"
#include "Platform/Ui/WinApp.h"

namespace fs = std::filesystem;
using zentrox::testing::Click;

namespace {

// A raw image: some code bytes around the two markers.
std::string RawImage(const std::string& version, char kind) {
  // The explicit length 7 (3 bytes plus "code") is needed because a zero byte lies inside. The
  // literal is split since "c" is a hex digit and would otherwise be read as part of the \x10
  // escape.
  return std::string(
             "\x7F\x00\x10"
             "code",
             7) +
         "@Release : " + version + "\nFunction : " + kind + std::string(40, '\x01');
}

// Holds the installed folder, a separate folder for files to pick, and the scripts that answer
// file dialogs and record message boxes. dialog_ is declared last, so it is destroyed before the
// scripts it may still use.
class Firmware : public ::testing::Test {
 protected:
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    folder_ = ztc::WindowsFolder() / "system32" / "NRW" / "Virelda" / "ESW";
    fs::create_directories(folder_);
    source_ = ztc::testing::WorkDir() / "picked";
    fs::create_directories(source_);
  }
  // The temporary stream closes at the end of the statement, so the bytes are on file before the
  // dialog looks. Binary mode keeps the newlines in the images unchanged.
  void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  void Installed(const char* name, const std::string& bytes) { Put(folder_ / name, bytes); }
  std::string Picked(const char* name, const std::string& bytes) {
    Put(source_ / name, bytes);
    return (source_ / name).string();
  }
  // A missing file gives an empty string, just like an empty one; use Has to tell them apart.
  std::string Content(const char* name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool Has(const char* name) { return fs::exists(folder_ / name); }
  // Replaces a dialog from an earlier call, so a second Open reads the folder afresh. The old
  // dialog is destroyed only after the new one is constructed, but before Create runs.
  void Open() {
    dialog_ = std::make_unique<CFirwareDlg>();
    dialog_->Create();
  }
  QString Text(int id) { return dialog_->GetDlgItemText(id); }
  // Tests isHidden rather than isVisible, because a button counts as not visible whenever its
  // dialog is not on screen.
  bool Shown(int id) {
    auto* button = dialog_->GetDlgItemAs<QPushButton>(id);
    return button->isEnabled() && !button->isHidden();
  }
  // The name is queued before the click, so it is waiting when the browse handler asks for a file.
  void Pick(int browseId, const std::string& path) {
    files_.QueueFileName(QString::fromStdString(path));
    Click(dialog_.get(), browseId);
  }
  fs::path folder_;
  fs::path source_;
  ztc::ui::FileDialogScript files_;
  ztc::ui::MessageBoxScript boxes_;
  std::unique_ptr<CFirwareDlg> dialog_;
};

TEST(FirmwareImages, MarkersVersionAndKind) {
  const fs::path dir = ztc::testing::WorkDir();
  auto put = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return QString::fromStdString((dir / name).string());
  };
  namespace fw = zentrox::firmware;
  const QString encoder = put("enc.kel", RawImage("2.10.0042X", 'E'));
  // The result is the offset just past the marker: 7 leading bytes plus the 11 characters of
  // "@Release : " make 18.
  EXPECT_EQ(fw::FindMarker(encoder, "@Release : "), 18);
  EXPECT_TRUE(fw::ReadVersion(encoder).startsWith("2.10.0042X  ("));
  // The version is followed by a date in brackets, of which only the digit pattern is checked
  // since the file was just written.
  EXPECT_TRUE(fw::ReadVersion(encoder).contains(QRegularExpression(R"(\(\d\d/\d\d/\d\d\)$)")));
  EXPECT_EQ(fw::FirmwareKind(encoder), fw::Kind::Encoder);
  // A zero byte ends the version early.
  EXPECT_TRUE(
      fw::ReadVersion(put("short.kel", std::string("@Release : 1.2\0xyzabcdef", 24))).startsWith("1.2  ("));
  EXPECT_EQ(fw::ReadVersion(put("none.kel", "no marker here")), "");
  EXPECT_EQ(fw::FirmwareKind(put("dec.kel", RawImage("1", 'D'))), fw::Kind::Decoder);
  EXPECT_EQ(fw::FirmwareKind(put("other.kel", RawImage("1", 'X'))), fw::Kind::Unknown);
  // The marker is found, but no kind letter follows it.
  EXPECT_EQ(fw::FirmwareKind(put("end.kel", "Function : ")), fw::Kind::Unknown);
  // Zero means not found, here for a file shorter than the marker and below for a missing one. It
  // cannot be mistaken for a match, as a marker at the very start would give 11.
  EXPECT_EQ(fw::FindMarker(put("tiny.kel", "Fun"), "Function : "), 0);
  EXPECT_EQ(fw::FindMarker(QString::fromStdString((dir / "missing.kel").string()), "Function : "), 0);
}

// Only the decoder has a _default file, so only its restore button may be offered.
TEST_F(Firmware, OpeningShowsVersionsAndOnlyExistingBackups) {
  Installed("encType2.kel", RawImage("E-1.00.001", 'E'));
  Installed("decType2.kel", RawImage("D-2.00.002", 'D'));
  Installed("decType2_default.kel", RawImage("D-0.90.000", 'D'));
  Open();
  EXPECT_EQ(dialog_->windowTitle(), "Change Firmware");
  EXPECT_TRUE(Text(IDC_ENCODEVERSION).startsWith("E-1.00.001  ("));
  EXPECT_TRUE(Text(IDC_DECODEVERSION).startsWith("D-2.00.002  ("));
  EXPECT_FALSE(Shown(IDC_ENCODERDEFAULT));
  EXPECT_TRUE(Shown(IDC_DECODERDEFAULT));
  zentrox::testing::SaveScreenshot(*dialog_, "Zentrox-change-firmware-4002.png");

  // The raw image is still there, but the combined one takes precedence and shows a fixed name
  // instead of a version.
  Installed("encType2.vrd", "combined");
  Open();
  EXPECT_EQ(Text(IDC_ENCODEVERSION), "XA Encoder");
}

// The backup is meant to stay the shipped image: it is made by the first installation and not
// overwritten by the second, so NEWER-0002 is gone after THIRD-0003 is installed.
TEST_F(Firmware, FirstInstallationKeepsTheShippedImageSecondLeavesTheBackup) {
  Installed("encType2.kel", RawImage("SHIPPED-01", 'E'));
  Open();
  Pick(IDC_BROWSEENCODER, Picked("new.kel", RawImage("NEWER-0002", 'E')));
  EXPECT_TRUE(Text(IDC_ENCODEVERSION).startsWith("NEWER-0002"));
  // Stops the test here if no request was made, since the next line indexes the list.
  ASSERT_FALSE(files_.Requests().empty());
  EXPECT_EQ(files_.Requests()[0].filter, "Kel Files (*.kel)|*.kel|Vrd Files (*.vrd)|*.vrd|");
  // Picking a file makes no backup, so there is still nothing to restore before OK.
  EXPECT_FALSE(Shown(IDC_ENCODERDEFAULT));
  Click(dialog_.get(), IDOK);
  EXPECT_EQ(dialog_->GetEndResult(), IDOK);
  EXPECT_EQ(Content("encType2_default.kel"), RawImage("SHIPPED-01", 'E'));
  EXPECT_EQ(Content("encType2.kel"), RawImage("NEWER-0002", 'E'));

  Open();
  EXPECT_TRUE(Shown(IDC_ENCODERDEFAULT));
  Pick(IDC_BROWSEENCODER, Picked("third.kel", RawImage("THIRD-0003", 'E')));
  Click(dialog_.get(), IDOK);
  EXPECT_EQ(Content("encType2_default.kel"), RawImage("SHIPPED-01", 'E'));
  EXPECT_EQ(Content("encType2.kel"), RawImage("THIRD-0003", 'E'));
}

TEST_F(Firmware, CombinedImageReplacesTheRawOneOnlyWithoutABackup) {
  Installed("encType2.kel", RawImage("SHIPPED-01", 'E'));
  Open();
  Pick(IDC_BROWSEENCODER, Picked("xa.vrd", "combined image"));
  EXPECT_EQ(Text(IDC_ENCODEVERSION), "XA Encoder");
  Click(dialog_.get(), IDOK);
  EXPECT_FALSE(Has("encType2.kel"));  // the driver now loads the combined image
  EXPECT_EQ(Content("encType2.vrd"), "combined image");
  EXPECT_EQ(Content("encType2_default.kel"), RawImage("SHIPPED-01", 'E'));

  // Encoder Default brings the shipped image back and removes the combined one.
  Open();
  EXPECT_EQ(Text(IDC_ENCODEVERSION), "XA Encoder");
  // Restoring acts on the files at once, without OK; the backup is used up and its button goes
  // away.
  Click(dialog_.get(), IDC_ENCODERDEFAULT);
  EXPECT_FALSE(Shown(IDC_ENCODERDEFAULT));
  EXPECT_TRUE(Text(IDC_ENCODEVERSION).startsWith("SHIPPED-01"));
  EXPECT_FALSE(Has("encType2.vrd"));
  EXPECT_FALSE(Has("encType2_default.kel"));
  // Cancel does not undo the restore, as the reopened dialog shows.
  Click(dialog_.get(), IDCANCEL);
  Open();
  EXPECT_TRUE(Text(IDC_ENCODEVERSION).startsWith("SHIPPED-01"));
}

// Counterpart of the test above: with a backup present the current raw image is neither moved nor
// deleted, and both image types end up side by side.
TEST_F(Firmware, CombinedImageWithABackupLeavesTheRawImageInPlace) {
  Installed("encType2.kel", RawImage("CURRENT-02", 'E'));
  Installed("encType2_default.kel", RawImage("SHIPPED-01", 'E'));
  Open();
  Pick(IDC_BROWSEENCODER, Picked("xa.vrd", "combined image"));
  Click(dialog_.get(), IDOK);
  EXPECT_EQ(Content("encType2.kel"), RawImage("CURRENT-02", 'E'));
  EXPECT_EQ(Content("encType2.vrd"), "combined image");
}

TEST_F(Firmware, WrongKindsAndCancelledPicksInstallNothing) {
  Installed("encType2.kel", RawImage("SHIPPED-01", 'E'));
  Installed("decType2.kel", RawImage("SHIPPED-0D", 'D'));
  Open();
  // Each image goes to the wrong browse button, so both are refused with a message and nothing is
  // chosen.
  Pick(IDC_BROWSEENCODER, Picked("dec.kel", RawImage("DECODER-01", 'D')));
  Pick(IDC_BROWSEDECODER, Picked("enc.kel", RawImage("ENCODER-01", 'E')));
  EXPECT_EQ(boxes_.Texts(),
            (std::vector<QString>{"That is not encode firmware!", "That is not decode firmware!"}));
  Pick(IDC_BROWSEDECODER, Picked("good.kel", RawImage("DECODER-02", 'D')));
  EXPECT_TRUE(Text(IDC_DECODEVERSION).startsWith("DECODER-02"));
  // Cancelling the second picker also drops the valid choice made before it, so OK leaves the
  // decoder image alone.
  files_.QueueCancel();
  Click(dialog_.get(), IDC_BROWSEDECODER);
  Click(dialog_.get(), IDOK);
  EXPECT_EQ(Content("encType2.kel"), RawImage("SHIPPED-01", 'E'));
  EXPECT_EQ(Content("decType2.kel"), RawImage("SHIPPED-0D", 'D'));
  EXPECT_FALSE(Has("encType2_default.kel"));
  EXPECT_FALSE(Has("decType2_default.kel"));
}

// The same install and restore cycle for the decoder; the restore moves the backup's content back
// and removes the _default file.
TEST_F(Firmware, DecoderInstallAndRestore) {
  Installed("decType2.kel", RawImage("SHIPPED-0D", 'D'));
  Open();
  Pick(IDC_BROWSEDECODER, Picked("dec.kel", RawImage("DECODER-02", 'D')));
  Click(dialog_.get(), IDOK);
  EXPECT_EQ(Content("decType2.kel"), RawImage("DECODER-02", 'D'));
  EXPECT_EQ(Content("decType2_default.kel"), RawImage("SHIPPED-0D", 'D'));
  Open();
  Click(dialog_.get(), IDC_DECODERDEFAULT);
  EXPECT_EQ(Content("decType2.kel"), RawImage("SHIPPED-0D", 'D'));
  EXPECT_FALSE(Has("decType2_default.kel"));
  EXPECT_TRUE(Text(IDC_DECODEVERSION).startsWith("SHIPPED-0D"));
}

// Copying happens at OK, not when the file is picked, so the source can vanish in between. The
// installed image must then survive and no backup may be left over.
TEST_F(Firmware, AFailedCopyKeepsTheImageAndTheBackup) {
  Installed("encType2.kel", RawImage("SHIPPED-01", 'E'));
  Open();
  const std::string picked = Picked("gone.kel", RawImage("NEWER-0002", 'E'));
  Pick(IDC_BROWSEENCODER, picked);
  fs::remove(picked);  // the chosen file disappears before OK
  Click(dialog_.get(), IDOK);
  EXPECT_EQ(Content("encType2.kel"), RawImage("SHIPPED-01", 'E'));
  EXPECT_FALSE(Has("encType2_default.kel"));

  // A restore whose copy fails keeps the backup.
  Installed("decType2_default.kel", RawImage("SHIPPED-0D", 'D'));
  // A directory that is not empty stands where the restore needs to write its new file, which
  // makes the copy fail.
  fs::create_directories(folder_ / "decType2.kel.new" / "blocker");
  Open();
  Click(dialog_.get(), IDC_DECODERDEFAULT);
  EXPECT_TRUE(Has("decType2_default.kel"));
  EXPECT_TRUE(Shown(IDC_DECODERDEFAULT));
}

// Inside the export the library's state is current: its message boxes carry the library's name.
TEST_F(Firmware, ExportRunsTheDialogInTheLibrarysState) {
  CWinApp program("Hallovar");
  const QString before = QCoreApplication::applicationName();
  const std::string decoder = Picked("dec.kel", RawImage("DECODER-01", 'D'));
  // Must be set up before FirmwareChange, which runs the dialog modally and returns only once it
  // is closed. Picking a decoder image for the encoder provokes a message box whose caption can be
  // checked.
  zentrox::testing::AnswerNextModal<CFirwareDlg>([&](CFirwareDlg& d) {
    files_.QueueFileName(QString::fromStdString(decoder));
    Click(&d, IDC_BROWSEENCODER);
    Click(&d, IDCANCEL);
  });
  FirmwareChange();
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].caption, "Zentrox");
  // The program's own name must be back in place after the call.
  EXPECT_EQ(QCoreApplication::applicationName(), before);
}

}  // namespace

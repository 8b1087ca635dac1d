// Encode runs through the simulated board: the plug-ins registered and the firmware installed in the
// test's own system root, as the install steps do, then the dialog's runs with the board graph.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <cstdlib>

#include "Applications/Brendavo/Resource.h"
#include "Applications/Brendavo/SourceCreatorDlg.h"
#include "Applications/Brendavo/tests/TestImages.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Runs the registration tool once per plug-in and then writes the firmware images under the test's
// system root. The function returns void because the ASSERT macros need that; a failed one ends
// Install early and marks the test as failed.
void Install() {
  const fs::path bin = ztc::testing::BinaryDir();
  for (const char* plugin : {"libztc_ksproxy.so", "Cabrix.so", "Corrasin.so", "Vessenor.so"}) {
    const std::string command = (bin / "ztc_regsvr").string() + " /s " + (bin / plugin).string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const fs::path firmware = ztc::testing::SystemRoot() / "Windows/system32/NRW/Virelda/ESW";
  const std::string command =
      (bin / "ztc_firmware_images").string() + " " + firmware.string() + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// Records of a writer's file in the compressed form (8-byte header, SMPL records).
std::vector<Bytes> Records(const Bytes& file) {
  std::vector<Bytes> records;
  // The length is big-endian and does not count the 8-byte record header, so the next record
  // starts at 8 + n. A record whose payload runs past the end of the file stops the walk and is
  // dropped.
  for (std::size_t at = 8; at + 8 <= file.size();) {
    const std::uint32_t n = (file[at + 4] << 24) | (file[at + 5] << 16) | (file[at + 6] << 8) | file[at + 7];
    if (at + 8 + n > file.size()) break;
    records.emplace_back(file.begin() + at + 8, file.begin() + at + 8 + n);
    at += 8 + n;
  }
  return records;
}

// Drives the dialog without passing it a graph factory, so the encode runs use its own board
// graph.
class BoardEncodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    // The plug-ins and the firmware must be in place before a run builds its graph.
    Install();
    dlg_ = std::make_unique<CSourceCreatorDlg>();
    dlg_->Create();
  }
  void TearDown() override {
    // The dialog goes first, so that nothing it holds is still in use when the devices are shut
    // down.
    dlg_.reset();
    ztc::ks::ShutdownDevices();
  }

  // Sets up a run through the same controls a user would press. The frame count is entered before
  // the image is added, because an image takes the count that stands in the field at that moment.
  void Prepare(int width, int height, int frames) {
    const fs::path image = ztc::testing::WorkDir() / "photo.bmp";
    brendavo::testing::WriteBmp24(image, width, height, [](int x, int y) {
      // At 64 x 32 the ramps reach 63 * 4 = 252 and 31 * 8 = 248, so neither wraps round.
      return static_cast<std::uint32_t>(((x * 4) & 0xFF) << 16 | ((y * 8) & 0xFF) << 8 | ((x + y) & 0xFF));
    });
    // The answer must be queued before the click, since the click opens the file dialog at once.
    files_.QueueFileName(QString::fromStdString((ztc::testing::WorkDir() / "clip.bin").string()));
    Click(IDC_BROWSE_DESTINATION);
    dlg_->SetDlgItemText(IDC_FRAMES, QString::number(frames));
    files_.QueueFileName(QString::fromStdString(image.string()));
    Click(IDC_ADD_SOURCES);
  }
  void Click(int id) { dlg_->GetDlgItemAs<QAbstractButton>(id)->click(); }
  std::string Log() const {
    const Bytes log = brendavo::testing::ReadAll(ztc::testing::WorkDir() / "VR_Error_Log.txt");
    return std::string(log.begin(), log.end());
  }

  ztc::ui::MessageBoxScript boxes_;
  ztc::ui::FileDialogScript files_;
  std::unique_ptr<CSourceCreatorDlg> dlg_;
};

TEST_F(BoardEncodeTest, SinglePassLeavesTheBoardsCodeStreamsInTheDestination) {
  Prepare(64, 32, 10);
  Click(IDC_ENCODE_SOURCE);
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"File Created!"});
  EXPECT_EQ(Log(), "");
  const Bytes encoded = brendavo::testing::ReadAll(ztc::testing::WorkDir() / "clip.bin");
  ASSERT_GE(encoded.size(), 8u);
  EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + 4), (Bytes{'D', 'U', 'M', 'P'}));
  const std::vector<Bytes> records = Records(encoded);
  ASSERT_FALSE(records.empty());
  // Every sample the codec delivered is a headed code-stream, not only the first.
  for (std::size_t n = 0; n < records.size(); ++n) {
    SCOPED_TRACE(n);
    // The checks below read up to byte 17, so a record must be longer than 18 bytes to hold more
    // than the code-stream's first two.
    ASSERT_GT(records[n].size(), 18u);
    EXPECT_EQ(Bytes(records[n].begin(), records[n].begin() + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(Bytes(records[n].begin() + 16, records[n].begin() + 18), (Bytes{0xFF, 0x4F}));
  }
}

}  // namespace

// Encode runs through the simulated board: the plug-ins registered and the firmware installed in the
// test's own system root, as the install steps do, then the dialog's runs with the board graph.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <cmath>
#include <cstdlib>

#include "Applications/Brendavo/Resource.h"
#include "Applications/Brendavo/SourceCreatorDlg.h"
#include "Applications/Brendavo/tests/TestImages.h"
#include "Filters/Common/Testing/CodeStreams.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Runs the real registration tool once for each plug-in and then the tool that writes the firmware
// files; a nonzero exit status from either is a test failure.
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
  // Starts behind the file header. Each record is a 4-byte tag, a 4-byte big-endian length and the
  // payload: a length of 100 at offset 8 puts the payload at 16 and the next record at 116.
  for (std::size_t at = 8; at + 8 <= file.size();) {
    const std::uint32_t n = (file[at + 4] << 24) | (file[at + 5] << 16) | (file[at + 6] << 8) | file[at + 7];
    // A last record cut short by the end of the file is left out.
    if (at + 8 + n > file.size()) break;
    records.emplace_back(file.begin() + at + 8, file.begin() + at + 8 + n);
    at += 8 + n;
  }
  return records;
}

// Gives each test its own dialog, driven by button clicks, while the two script members answer the
// message boxes and file dialogs that would otherwise wait for a user.
class BoardEncodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is made.
    ztc::ui::testing::UiApplication();
    Install();
    dlg_ = std::make_unique<CSourceCreatorDlg>();
    dlg_->Create();
  }
  void TearDown() override {
    // The dialog goes first, because its destructor tears down the graph, which must let go of the
    // board before the devices are shut down.
    dlg_.reset();
    ztc::ks::ShutdownDevices();
  }

  using Colour = std::function<std::uint32_t(int, int)>;
  static std::uint32_t Stripes(int x, int y) {
    // Packs the colour as 0xRRGGBB. The masks make each channel wrap: red climbs by 4 a pixel to
    // 252 at x = 63 and is 0 again at x = 64.
    return static_cast<std::uint32_t>(((x * 4) & 0xFF) << 16 | ((y * 8) & 0xFF) << 8 | ((x + y) & 0xFF));
  }
  // Fills the dialog as a user would. Each file name is queued before the click that opens its
  // dialog, and the frame count is set before the images are added, since OnAddSources stores it
  // with the entry.
  void Prepare(int width, int height, int frames, const Colour& colour = Stripes) {
    const fs::path image = ztc::testing::WorkDir() / "photo.bmp";
    brendavo::testing::WriteBmp24(image, width, height, colour);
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
    // A 16-byte header precedes the code stream, so 18 bytes are needed to reach the two marker
    // bytes checked below.
    ASSERT_GT(records[n].size(), 18u);
    EXPECT_EQ(Bytes(records[n].begin(), records[n].begin() + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(Bytes(records[n].begin() + 16, records[n].begin() + 18), (Bytes{0xFF, 0x4F}));
  }
}

struct tPackingCase {
  int packing;  // row of the packing list
  int depth;    // row of the depth list
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failing parameter in
// readable form.
void PrintTo(const tPackingCase& c, std::ostream* os) {
  *os << "packing " << c.packing << " depth " << c.depth;
}

// Reuses the dialog fixture and adds one packing and depth pair as the parameter of each run.
class RawPackingThroughTheBoard : public BoardEncodeTest,
                                  public ::testing::WithParamInterface<tPackingCase> {};

// The studio-range planes of the picture as the conversion defines them: Y per pixel, Cb and Cr averaged
// over each pixel pair.
struct Planes {
  std::vector<int> y, cb, cr;
};
// Computes the expected planes independently of the program's own conversion. The width must be
// even, as pixels are taken in pairs; 64 x 32 gives 2048 luma values and 1024 of each chroma
// component.
Planes StudioPlanes(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
  Planes p;
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; x += 2) {
      int cb = 0, cr = 0;
      for (int i = 0; i < 2; ++i) {
        const std::uint32_t c = colour(x + i, row);
        const int r = static_cast<int>(c >> 16 & 0xFF), g = static_cast<int>(c >> 8 & 0xFF),
                  b = static_cast<int>(c & 0xFF);
        // Studio range: black gives 16, and white gives (56228 >> 8) + 16 = 235. For white the
        // chroma weights cancel out, which leaves 128.
        p.y.push_back(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        cb += ((112 * b - 38 * r - 74 * g + 128) >> 8) + 128;
        cr += ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
      }
      p.cb.push_back(cb / 2);
      p.cr.push_back(cr / 2);
    }
  }
  return p;
}

// Peak signal-to-noise ratio in decibels on an 8-bit scale. A plane of the wrong size scores 0 and
// so fails any positive threshold.
double Psnr(const std::vector<int>& expected, const filters_testing::DecodedPicture::Plane& plane) {
  if (plane.samples.size() != expected.size() || expected.empty()) return 0;
  // Brings deeper samples down to 8 bits: at a precision of 12 the shift is 4, and 4095 becomes
  // 255.
  const int shift = std::max(plane.precision - 8, 0);
  double squares = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const double d = (plane.samples[i] >> shift) - expected[i];
    squares += d * d;
  }
  const double mse = squares / static_cast<double>(expected.size());
  // Identical planes have no error to divide by, so they get a fixed high score.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Source file -> stream file source -> codec filter -> chip -> writer: the coded picture has the still
// image's size and, in the components the packing carries, its content.
TEST_P(RawPackingThroughTheBoard, TheCodedPictureIsTheStillImage) {
  constexpr int kWidth = 64, kHeight = 32;
  const auto colour = [](int x, int y) {
    // A smooth ramp that stays within 8 bits, unlike Stripes: red runs from 40 to 166, green from
    // 50 to 174 and blue from 200 down to 74.
    return static_cast<std::uint32_t>((40 + 2 * x) << 16 | (50 + 4 * y) << 8 | (200 - 2 * x));
  };
  Prepare(kWidth, kHeight, 30, colour);  // the longest pass the dialog allows, for loaded hosts
  // Setting the index from code does not emit the activated signal, so OnFormatChange does not run
  // and the pair stays as given.
  dlg_->GetDlgItemAs<QComboBox>(IDC_PACKING)->setCurrentIndex(GetParam().packing);
  dlg_->GetDlgItemAs<QComboBox>(IDC_DEPTH)->setCurrentIndex(GetParam().depth);
  Click(IDC_ENCODE_SOURCE);
  ASSERT_EQ(boxes_.Texts(), std::vector<QString>{"File Created!"}) << Log();
  const std::vector<Bytes> records =
      Records(brendavo::testing::ReadAll(ztc::testing::WorkDir() / "clip.bin"));
  ASSERT_FALSE(records.empty());
  // Skips the 16-byte header, as the decoder expects the bare code stream.
  const auto picture = filters_testing::DecodeCodeStream(records[0].data() + 16, records[0].size() - 16);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, kWidth);
  EXPECT_EQ(picture->height, kHeight);
  ASSERT_EQ(picture->planes.size(), 3u);
  const Planes expected = StudioPlanes(kWidth, kHeight, colour);
  // The 16-bit packings repeat the component layouts of the 8-bit ones, so the remainder is
  // enough: packing 7 gives 3 and the code 0x17, which carries no luma.
  const int code = 0x14 + GetParam().packing % 4;
  if (code != 0x17) {
    // A score above 30 dB means a mean squared error below about 65, which leaves room for coding
    // loss but not for swapped or misplaced components.
    EXPECT_GT(Psnr(expected.y, picture->planes[0]), 30.0) << "luma";
  }
  // Code 0x14 is luma only, so its chroma planes have nothing to be compared with.
  if (code != 0x14) {
    EXPECT_GT(Psnr(expected.cb, picture->planes[1]), 30.0) << "Cb";
    EXPECT_GT(Psnr(expected.cr, picture->planes[2]), 30.0) << "Cr";
  }
}

// The 8-bit packings at 8 bits (the dialog keeps them there), the 16-bit packings at every depth.
std::vector<tPackingCase> PackingCases() {
  std::vector<tPackingCase> cases;
  // Four packings at one depth and four at five depths make 24 cases.
  for (int packing = 0; packing < 8; ++packing)
    for (int depth = 0; depth < (packing < 4 ? 1 : 5); ++depth) cases.push_back({packing, depth});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPackingAndDepth, RawPackingThroughTheBoard, ::testing::ValuesIn(PackingCases()),
                         [](const auto& info) {
                           // Builds names such as "Packing5Depth2", which are unique and purely
                           // alphanumeric, as GoogleTest requires.
                           return "Packing" + std::to_string(info.param.packing) + "Depth" +
                                  std::to_string(info.param.depth);
                         });

}  // namespace

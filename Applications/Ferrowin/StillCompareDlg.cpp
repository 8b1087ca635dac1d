/*
 * Shows one BMP as a JPEG2000 and as a JPEG of about the same size, leaving the JPEG2000 work to
 * outside command-line tools and the decoding and drawing to GDI+. OnBrowseSource sets the paths
 * and sizes that the later steps need; OnCompress and the two scalability sliders then make new
 * files and hand them to ShowJp2 and ShowJpeg. A tool run reports nothing back, so a step deletes
 * its old output, starts the tool and polls the disk for the new file. These waits block the UI
 * thread. Both panes draw through the shared view_, so zoom and pan keep them aligned.
 */
#include "Applications/Ferrowin/StillCompareDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "Applications/Ferrowin/ComparisonFiles.h"
#include "Applications/Ferrowin/Resource.h"
#include "Filters/Common/Jp2ImageHeader.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Files/Files.h"
#include "Platform/Registry/RegKey.h"
#include "Platform/Ui/FileDialog.h"
#include "Platform/Ui/MessageBox.h"

namespace {

const char* const kSettingsKey = "Software\\Norwend\\Ferrowin\\Settings";
constexpr int kPaneWidth = 350;
constexpr int kPaneHeight = 300;

QString Kilobytes(DWORD bytes) {
  return QString::asprintf("%dk", static_cast<int>(ferrowin::KilobytesUp(bytes)));
}

}  // namespace

CImagePane::CImagePane(std::function<void(QPainter&)> paint, QWidget* parent)
    : QFrame(parent), paint_(std::move(paint)) {
  setFixedSize(kPaneWidth, kPaneHeight);
  setFrameShape(QFrame::NoFrame);
}

// The background is filled first because the callback may draw nothing, when no image is loaded,
// or a picture smaller than the pane; the rest then shows the window colour.
void CImagePane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  paint_(painter);
}

CStillCompareDlg::CStillCompareDlg() : CDialog(IDD_STILLCOMPARE_DIALOG) {
  setWindowTitle("Still Image Demo");
}

CStillCompareDlg::~CStillCompareDlg() = default;

void CStillCompareDlg::BuildControls() {
  // For fields that show results: the user cannot type in them, while SetDlgItemText can still
  // change them.
  auto readOnly = [this](int id, QWidget* parent) {
    auto* edit = AddControl<QLineEdit>(id, parent);
    edit->setReadOnly(true);
    return edit;
  };
  auto* top = new QVBoxLayout(this);

  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(readOnly(IDC_SOURCEFILE, nullptr), 1);
  sourceRow->addWidget(AddControl<QPushButton>(IDC_BROWSE, nullptr, "Browse"));
  top->addLayout(sourceRow);

  auto* facts = new QHBoxLayout;
  auto* source = new QGroupBox("Source Image", this);
  auto* sourceGrid = new QGridLayout(source);
  const std::pair<int, const char*> sourceFields[] = {{IDC_WIDTH, "Width"},
                                                      {IDC_HEIGHT, "Height"},
                                                      {IDC_BPP, "Bits per Pixel"},
                                                      {IDC_BASESIZE, "Base Image Size"}};
  int row = 0;
  for (const auto& [id, label] : sourceFields) {
    sourceGrid->addWidget(new QLabel(label, source), row, 0);
    // The label and its field share a row, so the counter may rise only after the second of the
    // two calls: "Width" takes row 0 and "Base Image Size" row 3.
    sourceGrid->addWidget(readOnly(id, source), row++, 1);
  }
  facts->addWidget(source);

  auto* compression = new QGroupBox("Compression", this);
  auto* compressionGrid = new QGridLayout(compression);
  compressionGrid->addWidget(new QLabel("Desired File Size", compression), 0, 0);
  compressionGrid->addWidget(AddControl<QLineEdit>(IDC_DESIREDSIZE, compression), 0, 1);
  compressionGrid->addWidget(new QLabel("k", compression), 0, 2);
  compressionGrid->addWidget(AddControl<QPushButton>(IDC_COMPRESS, compression, "Compress"), 1, 0, 1, 3);
  facts->addWidget(compression);

  auto* scalability = new QGroupBox("Scalability", this);
  auto* scalabilityGrid = new QGridLayout(scalability);
  scalabilityGrid->addWidget(new QLabel("Source Codestream", scalability), 0, 0);
  scalabilityGrid->addWidget(readOnly(IDC_SOURCECODESTREAM, scalability), 0, 1, 1, 2);
  scalabilityGrid->addWidget(new QLabel("Resolution", scalability), 1, 0);
  scalabilityGrid->addWidget(AddControl<QSlider>(IDC_RESOLUTION, scalability, Qt::Horizontal), 1, 1);
  scalabilityGrid->addWidget(readOnly(IDC_RESOLUTIONVALUE, scalability), 1, 2);
  scalabilityGrid->addWidget(new QLabel("Layers", scalability), 2, 0);
  scalabilityGrid->addWidget(AddControl<QSlider>(IDC_LAYERS, scalability, Qt::Horizontal), 2, 1);
  scalabilityGrid->addWidget(readOnly(IDC_LAYERSVALUE, scalability), 2, 2);
  scalabilityGrid->addWidget(new QLabel("New File Size", scalability), 3, 0);
  scalabilityGrid->addWidget(readOnly(IDC_NEWFILESIZE, scalability), 3, 1, 1, 2);
  facts->addWidget(scalability);
  top->addLayout(facts);

  auto* panes = new QGridLayout;
  auto* jp2Group = new QGroupBox("JPEG2000", this);
  auto* jp2Layout = new QGridLayout(jp2Group);
  jp2Pane_ = AddControl<CImagePane>(IDC_JP2PANE, jp2Group, [this](QPainter& p) { PaintJp2(p); });
  jp2Layout->addWidget(jp2Pane_, 0, 0, 1, 3);
  jp2Layout->addWidget(new QLabel("JPEG2000 Image Size", jp2Group), 1, 0);
  jp2Layout->addWidget(readOnly(IDC_JP2SIZE, jp2Group), 1, 1);
  jp2Layout->addWidget(readOnly(IDC_JP2RATIO, jp2Group), 1, 2);
  panes->addWidget(jp2Group, 0, 0);
  auto* jpegGroup = new QGroupBox("JPEG", this);
  auto* jpegLayout = new QGridLayout(jpegGroup);
  jpegPane_ = AddControl<CImagePane>(IDC_JPEGPANE, jpegGroup, [this](QPainter& p) { PaintJpeg(p); });
  jpegLayout->addWidget(jpegPane_, 0, 0, 1, 3);
  jpegLayout->addWidget(new QLabel("Jpeg Image Size", jpegGroup), 1, 0);
  jpegLayout->addWidget(readOnly(IDC_JPEGSIZE, jpegGroup), 1, 1);
  jpegLayout->addWidget(readOnly(IDC_JPEGRATIO, jpegGroup), 1, 2);
  panes->addWidget(jpegGroup, 0, 1);
  panes->addWidget(AddControl<QScrollBar>(IDC_VSCROLL, nullptr, Qt::Vertical), 0, 2);
  panes->addWidget(AddControl<QScrollBar>(IDC_HSCROLL, nullptr, Qt::Horizontal), 1, 0, 1, 2);
  top->addLayout(panes);

  auto* bottom = new QHBoxLayout;
  auto* zoomGroup = AddControl<QGroupBox>(IDC_ZOOMGROUP, nullptr, "Zoom");
  auto* zoomLayout = new QHBoxLayout(zoomGroup);
  zoomLayout->addWidget(AddControl<QSlider>(IDC_ZOOM, zoomGroup, Qt::Horizontal));
  zoomLayout->addWidget(readOnly(IDC_ZOOMVALUE, zoomGroup));
  bottom->addWidget(zoomGroup);
  bottom->addWidget(readOnly(IDC_STATUS, nullptr), 1);
  bottom->addWidget(AddControl<QProgressBar>(IDC_PROGRESS, nullptr));
  bottom->addWidget(AddControl<QPushButton>(IDOK, nullptr, "Quit"));
  top->addLayout(bottom);

  OnBnClicked(IDC_BROWSE, [this] { OnBrowseSource(); });
  OnBnClicked(IDC_COMPRESS, [this] { OnCompress(); });
  // This fires for changes made by the program as well as by the user, which is why code that
  // fills the field sets ownEdit_ around it.
  OnEnChange(IDC_DESIREDSIZE, [this] { OnDesiredSizeChange(); });
}

BOOL CStillCompareDlg::OnInitDialog() {
  // A change of the size field during the base call must not count as user input; with the flag
  // set, OnDesiredSizeChange returns at once. The controls have to exist when the base call
  // returns, as the next lines look them up by id.
  ownEdit_ = true;
  CDialog::OnInitDialog();
  ownEdit_ = false;
  // ShellExecute can pass work to shell extensions that need COM, so the thread enters an
  // apartment before RunTool is first used.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Compressing needs the source path and the pixel counts, by which SoftwareEncode divides, so
  // the button stays off until OnBrowseSource has set them.
  GetDlgItem(IDC_COMPRESS)->setEnabled(false);
  // Resolution 5 and 6 layers together stand for the full JP2 file. DeriveScaledJp2 tests for
  // exactly this pair, and the slider ranges, the encoder's Clayers=6 and the "5 - resolution" in
  // ReduceJp2 depend on the same two numbers.
  resolution_ = 5;
  layers_ = 6;
  SetDlgItemText(IDC_RESOLUTIONVALUE, QString::asprintf("%d", resolution_));
  SetDlgItemText(IDC_LAYERSVALUE, QString::asprintf("%d", layers_));
  auto* resolution = GetDlgItemAs<QSlider>(IDC_RESOLUTION);
  resolution->setRange(1, 5);
  resolution->setValue(5);
  auto* layers = GetDlgItemAs<QSlider>(IDC_LAYERS);
  layers->setRange(1, 6);
  layers->setValue(6);
  EnableScalability(false);
  // Zoom counts in tenths: 10 is 100%, and the slider's range of 1 to 30 covers 10% to 300%.
  zoom_ = appliedZoom_ = 10;
  auto* zoom = GetDlgItemAs<QSlider>(IDC_ZOOM);
  zoom->setRange(1, 30);
  zoom->setValue(10);
  SetDlgItemText(IDC_ZOOMVALUE, QString::asprintf("%d%%", 100));
  for (int id : {IDC_ZOOMVALUE, IDC_ZOOM, IDC_ZOOMGROUP, IDC_VSCROLL, IDC_HSCROLL})
    GetDlgItem(id)->setVisible(false);
  // The view needs the pane size before InitScrollBars computes the first window from it.
  view_.SetPaneSize(jpegPane_->width(), jpegPane_->height());
  GetDlgItemAs<QProgressBar>(IDC_PROGRESS)->setRange(0, 100);
  GetDlgItemAs<QProgressBar>(IDC_PROGRESS)->setValue(0);
  ReadSettings();
  char module[MAX_PATH] = {};
  GetModuleFileName(nullptr, module, MAX_PATH);
  programFolder_ = QString::fromUtf8(module);
  // Cuts at the last separator of either kind, so "C:\app\x.exe" becomes "C:\app". With no
  // separator both searches give -1, and truncate then leaves an empty string. RunTool passes the
  // result as the tools' working folder.
  programFolder_.truncate(std::max(programFolder_.lastIndexOf('/'), programFolder_.lastIndexOf('\\')));
  return TRUE;
}

// Finds the four tool paths. If the key can be neither opened nor created, the built-in relative
// names apply; otherwise each value is read with the same name as its default, so a change to a
// default has to be made in both places.
void CStillCompareDlg::ReadSettings() {
  CRegKey key;
  if (key.Create(HKEY_CURRENT_USER, kSettingsKey, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE) !=
      ERROR_SUCCESS) {
    showPath_ = ".\\kdu_show.exe";
    transcodePath_ = ".\\kdu_transcode.exe";
    renderPath_ = ".\\kdu_render.exe";
    compressPath_ = ".\\kdu_compress.exe";
    return;
  }
  GetSettingStr(key, "KDU Show", showPath_, ".\\kdu_show.exe", MAX_PATH);
  GetSettingStr(key, "KDU Transcode", transcodePath_, ".\\kdu_transcode.exe", MAX_PATH);
  GetSettingStr(key, "KDU Render", renderPath_, ".\\kdu_render.exe", MAX_PATH);
  GetSettingStr(key, "KDU Compress", compressPath_, ".\\kdu_compress.exe", MAX_PATH);
}

// UpdateData(TRUE) runs this to read the field into desiredSize_, and UpdateData(FALSE) to write
// the member back to the field.
void CStillCompareDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_DESIREDSIZE, desiredSize_);
}

// Sleeps on the UI thread, so no input or queued painting is handled until the caller returns to
// the event loop.
void CStillCompareDlg::Wait(DWORD milliseconds) {
  Sleep(milliseconds);
}

void CStillCompareDlg::Status(const QString& text) {
  SetDlgItemText(IDC_STATUS, text);
  // repaint() paints before it returns. A queued update() would not show the text until the
  // blocking step that follows had ended.
  repaint();
}

void CStillCompareDlg::EnableScalability(bool enable) {
  for (int id : {IDC_RESOLUTION, IDC_LAYERS, IDC_RESOLUTIONVALUE, IDC_LAYERSVALUE, IDC_JP2SIZE}) {
    GetDlgItem(id)->setEnabled(enable);
  }
}

// Shows the ratio to expect while the user types: a base size of 960 and a desired size of 32 give
// 30.00. Zero is skipped because it is the divisor. ShowJp2 later replaces the figure with one
// from the real file.
void CStillCompareDlg::OnDesiredSizeChange() {
  if (ownEdit_) return;
  UpdateData(TRUE);
  if (desiredSize_ != 0) SetDlgItemText(IDC_JP2RATIO, QString::asprintf("%.2f", baseSize_ / desiredSize_));
}

// Starts a tool with a hidden window and returns without waiting for it to end. ShellExecute
// reports success with a value above 32, which says only that the start worked; callers therefore
// judge a run by its output file. The run is recorded before the start, so a failed start is
// listed too.
bool CStillCompareDlg::RunTool(const QString& program, const QString& parameters) {
  toolRuns_.emplace_back(program, parameters);
  // The byte arrays are named locals because the pointers taken from them must stay valid
  // throughout the ShellExecute call.
  const QByteArray file = program.toUtf8(), params = parameters.toUtf8(), folder = programFolder_.toUtf8();
  const HINSTANCE result =
      ShellExecute(nullptr, "open", file.constData(), params.constData(), folder.constData(), 0);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

// Called before a tool starts, because the wait that follows looks for a file by name and would
// take an old output for the new one.
void CStillCompareDlg::DeleteOutput(const QString& path) {
  if (path == sourcePath_) return;
  DeleteFile(path.toUtf8().constData());
}

bool CStillCompareDlg::SoftwareEncode(UINT desiredKilobytes) {
  Status("Doing Software Encode...");
  // The rate is in bits per pixel: 32 kilobytes are 262144 bits, which for a 512 x 512 image gives
  // 1.0. Converting to double before multiplying keeps large dimensions from overflowing 32 bits.
  // The second rate passed is a sixth of the first, here 0.166667.
  const double rate = static_cast<double>(desiredKilobytes) * 8192 / (static_cast<double>(width_) * height_);
  const QString parameters = QString::asprintf(
      "-i %s -o %s -rate %f,%f Clayers=6", ferrowin::QuotedArgument(sourcePath_).toUtf8().constData(),
      ferrowin::QuotedArgument(jp2Path_).toUtf8().constData(), rate, rate / 6);
  DeleteOutput(jp2Path_);
  RunTool(compressPath_, parameters);
  // With 40 polls the wait is made up to 41 times at 100 ms, so about 4 seconds pass before the
  // encoding counts as failed.
  if (ferrowin::WaitForFile(jp2Path_, 40, [this](DWORD ms) { Wait(ms); })) return true;
  Status("Software Codec Failed");
  return false;
}

// Renders "photo.jp2" to "photo_jp2.bmp" in the same folder. It waits up to about 30 seconds for
// the file and returns an empty string if none appears, which ShowJp2 reports to the user.
QString CStillCompareDlg::RenderJp2ToBmp(const QString& jp2Path) {
  const QString bmp = ferrowin::DeriveName(jp2Path, ".jp2", "_jp2.bmp");
  DeleteOutput(bmp);
  RunTool(renderPath_,
          QString::asprintf("-i %s -o %s", ferrowin::QuotedArgument(jp2Path).toUtf8().constData(),
                            ferrowin::QuotedArgument(bmp).toUtf8().constData()));
  const bool present = ferrowin::WaitForFile(bmp, 300, [this](DWORD ms) { Wait(ms); });
  // The file can appear while the renderer is still writing it, so half a second is added before
  // the caller opens it.
  Wait(500);
  return present ? bmp : QString();
}

// Makes a smaller JP2 in two stages: the transcoder writes a bare code-stream, "photo_tmp.j2c",
// and this method wraps it as "photo_tmp.jp2". DeriveScaledJp2 works out the second name by
// itself, so the two derivations must stay the same.
bool CStillCompareDlg::ReduceJp2(int resolution, int layers) {
  const DWORD fullSize = ferrowin::QueryFileSize(jp2Path_);
  // 0xFFFFFFFF means the size could not be read; used as a number it would ask for a buffer of
  // about 4 GB.
  if (fullSize == 0xFFFFFFFF) return false;
  const QString codeStream = ferrowin::DeriveName(jp2Path_, ".jp2", "_tmp.j2c");
  const QString reduced = ferrowin::DeriveName(codeStream, "j2c", "jp2");
  DeleteOutput(codeStream);
  DeleteOutput(reduced);
  // Each step below 5 discards one resolution level and so halves both sides: slider value 3
  // passes "-reduce 2", and a 1024 pixel wide image comes out 256 wide.
  RunTool(transcodePath_, QString::asprintf("-i %s -o %s -reduce %d Clayers=%d -quiet",
                                            ferrowin::QuotedArgument(jp2Path_).toUtf8().constData(),
                                            ferrowin::QuotedArgument(codeStream).toUtf8().constData(),
                                            5 - resolution, layers));
  // The result can be ignored: if the file never came, opening it fails and the run ends in the
  // incomplete case below.
  ferrowin::WaitForFile(codeStream, 10, [this](DWORD ms) { Wait(ms); });

  // The rebuilt file: the full file's leading 85 bytes, then the reduced code-stream; only bytes really read.
  std::vector<char> buffer(static_cast<size_t>(fullSize) + 5000);
  std::FILE* full = ztc::files::OpenFile(jp2Path_.toStdString(), "rb");
  std::FILE* part = ztc::files::OpenFile(codeStream.toStdString(), "rb");
  size_t used = 0;
  bool complete = false;
  if (full && part && std::fread(buffer.data(), 1, 85, full) == 85) {
    used = 85;
    while (used < buffer.size()) {
      const size_t n = std::fread(buffer.data() + used, 1, buffer.size() - used, part);
      if (n == 0) break;
      used += n;
    }
    // Success needs the end-of-file mark, not just bytes. A stream that fills the whole buffer
    // ends the loop before that mark is set, and is refused rather than written out cut short.
    complete = std::feof(part) && !std::ferror(part) && used > 85;
  }
  // The image header says what the reduced code-stream holds, or JP2 readers refuse the file.
  if (complete) {
    BYTE* bytes = reinterpret_cast<BYTE*>(buffer.data());
    WriteJp2ImageHeader(std::span<BYTE, kJp2PreambleLength>(bytes, kJp2PreambleLength),
                        std::span<const BYTE>(bytes + kJp2PreambleLength, used - kJp2PreambleLength));
  }
  if (full) std::fclose(full);
  if (part) std::fclose(part);
  if (!complete) {
    // Zero tells DeriveScaledJp2 that there is no size to match, so it makes no new JPEG.
    reducedSize_ = 0;
    return false;
  }
  std::FILE* out = ztc::files::OpenFile(reduced.toStdString(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(buffer.data(), 1, used, out) == used;
  std::fclose(out);
  if (!written) {
    // DeriveScaledJp2 goes on to ShowJp2 whatever this method returns, so a partly written file
    // must not be left for it to display.
    DeleteOutput(reduced);
    return false;
  }
  Wait(200);
  // The rebuilt file may still show the full size; the wait is bounded so that a stream the transcoder left
  // whole cannot hang the dialog.
  for (int waits = 0; waits < kReducedSizeWaits && ferrowin::QueryFileSize(reduced) == fullSize; ++waits)
    Wait(200);
  reducedSize_ = ferrowin::QueryFileSize(reduced);
  return true;
}

// Saves the source at one quality after another until the file size falls in the band around the
// target or no quality is left to try. For a target of 32 the band is 31 to 33; files that stay
// too big lead through 50, 25, 12, 6, 3 and 1. Each attempt encodes from the source, so losses do
// not add up, and the last attempt stays on disk as the result.
QString CStillCompareDlg::MakeSizeMatchedJpeg(const QString& source, UINT targetKilobytes) {
  const QString output = ferrowin::SizeMatchedJpegName(source);
  ferrowin::QualitySearch search;
  while (true) {
    // Checked before the first save, so neither the input nor the user's BMP can be overwritten.
    if (output == source || output == sourcePath_) break;
    ferrowin::SaveAsJpeg(source, output, search.q);
    const DWORD size = ferrowin::QueryFileSize(output);
    // Rounds down, unlike the sizes on display: 33500 bytes count as 32. An unreadable size counts
    // as 0, the smallest result, so the search still comes to an end.
    const DWORD kilobytes = size == 0xFFFFFFFF ? 0 : size >> 10;
    if (!search.Next(kilobytes, targetKilobytes)) break;
    DeleteOutput(output);
  }
  return output;
}

void CStillCompareDlg::ShowJpeg(const QString& path) {
  // Releases the old image before the next one is opened. The assignment alone would build the new
  // image first, and both may use the same path.
  jpegImage_.reset();
  jpegImage_ = std::make_unique<Gdiplus::Image>(reinterpret_cast<const WCHAR*>(path.utf16()));
  const DWORD size = ferrowin::QueryFileSize(path);
  if (size != 0xFFFFFFFF) {
    SetDlgItemText(IDC_JPEGSIZE, Kilobytes(size));
    SetDlgItemText(IDC_JPEGRATIO, QString::asprintf("%.2f", baseSize_ / ferrowin::KilobytesUp(size)));
  }
  jpegPane_->repaint();
}

void CStillCompareDlg::ShowJp2(const QString& path) {
  DWORD size = ferrowin::QueryFileSize(path);
  if (size == 0xFFFFFFFF) {
    // A missing file ends the call at once, while one that exists but cannot be sized yet, perhaps
    // because it is still being written, gets up to 300 tries at 100 ms.
    if (!ferrowin::FileExists(path)) {
      Status("JP2 File Not Found");
      return;
    }
    for (int tries = 0; tries < 300 && size == 0xFFFFFFFF; ++tries) {
      Wait(100);
      size = ferrowin::QueryFileSize(path);
    }
    if (size == 0xFFFFFFFF) {
      Status("JP2 File Not Found");
      return;
    }
  }
  SetDlgItemText(IDC_SOURCECODESTREAM, ferrowin::FileNameOf(path));
  SetDlgItemText(IDC_JP2SIZE, Kilobytes(size));
  SetDlgItemText(IDC_NEWFILESIZE, Kilobytes(size));
  SetDlgItemText(IDC_JP2RATIO,
                 QString::asprintf("%.2f", baseSize_ / std::max<DWORD>(1, ferrowin::KilobytesUp(size))));
  EnableScalability(true);
  // The old picture is dropped before rendering, which deletes and rewrites the BMP it may have
  // come from. If the render fails, the pane stays empty instead of showing the previous file.
  jp2Image_.reset();
  Wait(500);
  const QString bmp = RenderJp2ToBmp(path);
  if (bmp.isEmpty()) {
    AfxMessageBox("Error formatting J2k for display: No BMP found after render", MB_OK);
  } else {
    jp2Image_ = std::make_unique<Gdiplus::Image>(reinterpret_cast<const WCHAR*>(bmp.utf16()));
  }
  jp2Pane_->repaint();
}

void CStillCompareDlg::OnBrowseSource() {
  CFileDialog dialog(TRUE, "bmp", nullptr, OFN_HIDEREADONLY, "Bmp Files (*.bmp)|*.bmp||", this);
  if (dialog.DoModal() != IDOK) return;
  sourcePath_ = dialog.GetPathName();
  SetDlgItemText(IDC_SOURCEFILE, dialog.GetFileName());
  const DWORD bytes = ferrowin::QueryFileSize(sourcePath_);
  baseSize_ = static_cast<float>(bytes == 0xFFFFFFFF ? 0 : ferrowin::KilobytesUp(bytes));
  jp2Path_ = ferrowin::DeriveName(sourcePath_, "bmp", "jp2");
  {
    // The block closes this image before SaveAsJpeg reads the same file.
    Gdiplus::Image source(reinterpret_cast<const WCHAR*>(sourcePath_.utf16()));
    width_ = source.GetWidth();
    height_ = source.GetHeight();
    bitsPerPixel_ = Gdiplus::GetPixelFormatSize(source.GetPixelFormat());
  }
  SetDlgItemText(IDC_WIDTH, QString::asprintf("%d", width_));
  SetDlgItemText(IDC_HEIGHT, QString::asprintf("%d", height_));
  SetDlgItemText(IDC_BPP, QString::asprintf("%d", bitsPerPixel_));
  SetDlgItemText(IDC_BASESIZE, QString::asprintf("%dk", static_cast<int>(baseSize_)));
  const QString jpeg = ferrowin::DeriveName(sourcePath_, "bmp", "jpg");
  jpegImage_.reset();
  if (jpeg != sourcePath_) ferrowin::SaveAsJpeg(sourcePath_, jpeg, -1);
  ShowJpeg(jpeg);

  view_.InitScrollBars(static_cast<int>(width_), static_cast<int>(height_), zoom_);
  ApplyView();
  UpdateData(TRUE);
  if (desiredSize_ != 0) SetDlgItemText(IDC_JP2RATIO, QString::asprintf("%.2f", baseSize_ / desiredSize_));
  for (int id : {IDC_ZOOMVALUE, IDC_ZOOM, IDC_ZOOMGROUP}) GetDlgItem(id)->setVisible(true);

  // A JP2 already lying beside the BMP is reused without encoding, and its size becomes the
  // desired size.
  if (ferrowin::FileExists(jp2Path_)) {
    const DWORD size = ferrowin::QueryFileSize(jp2Path_);
    SetDlgItemText(IDC_SOURCECODESTREAM, ferrowin::FileNameOf(jp2Path_));
    desiredSize_ = ferrowin::KilobytesUp(size);
    SetDlgItemText(IDC_JP2SIZE, Kilobytes(size));
    SetDlgItemText(IDC_NEWFILESIZE, Kilobytes(size));
    // Without the flag, filling the field would run OnDesiredSizeChange as if the user had typed.
    ownEdit_ = true;
    UpdateData(FALSE);
    ownEdit_ = false;
    EnableScalability(true);
    ShowJp2(jp2Path_);
  }
  GetDlgItem(IDC_COMPRESS)->setEnabled(true);
}

void CStillCompareDlg::OnCompress() {
  if (!UpdateData(TRUE)) return;
  auto* progress = GetDlgItemAs<QProgressBar>(IDC_PROGRESS);
  progress->setRange(0, 100);
  Status("Encoding");
  if (!SoftwareEncode(desiredSize_)) {
    AfxMessageBox("Encoding Failed!", MB_OK);
    return;
  }
  progress->setValue(100);
  if (ferrowin::FileExists(jp2Path_)) {
    ShowJp2(jp2Path_);
    // The JPEG is matched to the size asked for; DeriveScaledJp2 matches it to the size the JP2
    // file really has.
    ShowJpeg(MakeSizeMatchedJpeg(sourcePath_, desiredSize_));
  } else {
    AfxMessageBox("Encoding Failed!", MB_OK);
  }
  Status("Done");
  progress->setValue(0);
  repaint();
}

void CStillCompareDlg::DeriveScaledJp2(int resolution, int layers) {
  // Hidden while the tools run, since another move would start a further reduction. Both branches
  // rejoin below, where the sliders are shown again.
  GetDlgItem(IDC_RESOLUTION)->setVisible(false);
  GetDlgItem(IDC_LAYERS)->setVisible(false);
  // The full setting needs no transcoder: the original JP2 is shown again.
  if (resolution == 5 && layers == 6) {
    ShowJp2(jp2Path_);
    ShowJpeg(MakeSizeMatchedJpeg(sourcePath_, ferrowin::KilobytesUp(ferrowin::QueryFileSize(jp2Path_))));
  } else {
    const QString reduced =
        ferrowin::DeriveName(ferrowin::DeriveName(jp2Path_, ".jp2", "_tmp.j2c"), "j2c", "jp2");
    ReduceJp2(resolution, layers);
    ShowJp2(reduced);
    // The JPEG for a reduced file is made from the full-size match: "photo_tmp.jpg" is the input
    // and "photo_tmp_tmp.jpg" the output. The input is thus kept for the next slider move.
    const QString fullMatch = ferrowin::SizeMatchedJpegName(sourcePath_);
    if (reducedSize_ != 0) ShowJpeg(MakeSizeMatchedJpeg(fullMatch, ferrowin::KilobytesUp(reducedSize_)));
    repaint();
  }
  GetDlgItem(IDC_RESOLUTION)->setVisible(true);
  GetDlgItem(IDC_LAYERS)->setVisible(true);
}

void CStillCompareDlg::OnHScroll(UINT nSBCode, UINT nPos, QAbstractSlider* pScrollBar) {
  const int id = GetDlgCtrlID(pScrollBar);
  const int oldResolution = resolution_, oldLayers = layers_;
  // Turns a scroll code into a slider value: SB_TOP gives the lowest, SB_BOTTOM the highest, other
  // codes up to 8 (SB_ENDSCROLL) the reported position, and anything else keeps the current value.
  auto value = [&](int top, int bottom, int current) {
    if (nSBCode == SB_TOP) return top;
    if (nSBCode == SB_BOTTOM) return bottom;
    if (nSBCode <= SB_BOTTOM + 1) return static_cast<int>(nPos);
    return current;
  };
  if (id == IDC_RESOLUTION) {
    resolution_ = value(1, 5, resolution_);
    SetDlgItemText(IDC_RESOLUTIONVALUE, QString::asprintf("%d", resolution_));
  } else if (id == IDC_LAYERS) {
    layers_ = value(1, 6, layers_);
    SetDlgItemText(IDC_LAYERSVALUE, QString::asprintf("%d", layers_));
  } else if (id == IDC_ZOOM) {
    zoom_ = value(1, 30, zoom_);
    // Several messages can report one position; comparing with the applied zoom keeps the window
    // from being recomputed for each.
    if (zoom_ != appliedZoom_) {
      SetDlgItemText(IDC_ZOOMVALUE, QString::asprintf("%d%%", zoom_ * 10));
      view_.UpdateZoomWindow(zoom_);
      ApplyView();
      appliedZoom_ = zoom_;
    }
  } else if (id == IDC_HSCROLL) {
    if (nSBCode == SB_THUMBTRACK) view_.SetScrollX(static_cast<int>(nPos));
    if (nSBCode == SB_TOP) view_.SetScrollX(0);
    if (nSBCode == SB_BOTTOM) view_.SetScrollX(view_.Horizontal().maximum);
    ApplyView();
  }
  // Tools run only if a value really changed, so repeated messages for one position, zooming and
  // panning start none.
  if (resolution_ != oldResolution || layers_ != oldLayers) DeriveScaledJp2(resolution_, layers_);
}

void CStillCompareDlg::OnVScroll(UINT nSBCode, UINT nPos, QAbstractSlider* pScrollBar) {
  if (GetDlgCtrlID(pScrollBar) != IDC_VSCROLL) return;
  if (nSBCode == SB_THUMBTRACK) view_.SetScrollY(static_cast<int>(nPos));
  if (nSBCode == SB_TOP) view_.SetScrollY(0);
  if (nSBCode == SB_BOTTOM) view_.SetScrollY(view_.Vertical().maximum);
  ApplyView();
}

void CStillCompareDlg::ApplyView() {
  const std::pair<int, const ferrowin::ScrollBarState*> bars[] = {{IDC_HSCROLL, &view_.Horizontal()},
                                                                  {IDC_VSCROLL, &view_.Vertical()}};
  for (const auto& [id, state] : bars) {
    auto* bar = GetDlgItemAs<QScrollBar>(id);
    // Setting the range or value would otherwise signal back into the scroll handlers. The range
    // has to come first, because Qt clamps a value to the current range: position 600 set under an
    // old maximum of 0 would become 0.
    const QSignalBlocker blocker(bar);
    bar->setRange(0, state->maximum);
    bar->setValue(state->position);
    bar->setVisible(state->visible);
  }
  RepaintPanes();
}

void CStillCompareDlg::RepaintPanes() {
  // update() only queues a repaint, so rapid scroll messages merge into fewer paints.
  jp2Pane_->update();
  jpegPane_->update();
}

void CStillCompareDlg::PaintJpeg(QPainter& painter) {
  if (!jpegImage_ || jpegImage_->GetWidth() == 0) return;
  Gdiplus::Graphics graphics(&painter);
  // Nearest neighbour shows the pixels as they are when enlarged, so smoothing does not hide the
  // differences between the two formats.
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
  graphics.DrawImage(
      jpegImage_.get(), Gdiplus::Rect(view_.DrawX(), view_.DrawY(), view_.DrawWidth(), view_.DrawHeight()),
      view_.ScrollX(), view_.ScrollY(), view_.WindowWidth(), view_.WindowHeight(), Gdiplus::UnitPixel);
}

void CStillCompareDlg::PaintJp2(QPainter& painter) {
  if (!jp2Image_ || jp2Image_->GetWidth() == 0) return;
  int divideX = 1, divideY = 1;
  // A reduced rendering is smaller: its window shrinks by the whole ratio to the JPEG's size.
  if (resolution_ != 5 && jpegImage_ && jpegImage_->GetWidth() != 0) {
    // With a 1024 pixel wide JPEG and a rendering 256 wide the divisor is 4: scroll position 400
    // becomes 100 and a window of 350 becomes 87, the same part of the picture. The lower limit of
    // 1 prevents a division by zero when the rendering is the larger one.
    divideX = std::max<int>(1, static_cast<int>(jpegImage_->GetWidth() / jp2Image_->GetWidth()));
    divideY = std::max<int>(1, static_cast<int>(jpegImage_->GetHeight() / jp2Image_->GetHeight()));
  }
  Gdiplus::Graphics graphics(&painter);
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
  graphics.DrawImage(jp2Image_.get(),
                     Gdiplus::Rect(view_.DrawX(), view_.DrawY(), view_.DrawWidth(), view_.DrawHeight()),
                     view_.ScrollX() / divideX, view_.ScrollY() / divideY, view_.WindowWidth() / divideX,
                     view_.WindowHeight() / divideY, Gdiplus::UnitPixel);
}

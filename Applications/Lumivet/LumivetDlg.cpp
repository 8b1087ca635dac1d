/*
 * Drives the checker's dialog from choosing a stream file to showing one of its frames. Analyze
 * opens the file, takes the video mode from its 8-byte header and walks the records, which sets
 * the frame count and the size limit that ReadRecord later applies. The file then stays open, and
 * View Frame seeks to the selected record, reads it, writes it as a frame file and starts the
 * viewer on that file. The slider and the number box both set m_nSelectedFrame, with m_nFrameEdit
 * as the value exchanged with the box. The video mode decides whether a sample is treated as one
 * segment or as chroma followed by luma.
 */
#include "Applications/Lumivet/LumivetDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>
#include <optional>
#include <span>

#include "Applications/Lumivet/FrameFiles.h"
#include "Applications/Lumivet/KduPathSetting.h"
#include "Applications/Lumivet/Resource.h"
#include "Applications/Lumivet/ViewerLauncher.h"
#include "Filters/Common/BigEndian.h"
#include "Filters/Common/StreamFile.h"
#include "Platform/Ui/FileDialog.h"
#include "Platform/Ui/MessageBox.h"

namespace {

// Samples larger than this pass through the buffer in several reads, so it does not limit the
// record length.
constexpr DWORD kAnalyzeBufferSize = 2097152;
constexpr std::int64_t kFirstRecordOffset = 8;  // after the compressed form's 8-byte header

// In these modes Analyze enables the Luma and Chroma buttons and View Frame goes through
// WriteTwoSegmentFrame.
bool IsTwoSegmentMode(int mode) {
  return mode == 2 || mode == 3 || mode == 5 || mode == 6;
}

// Icon 128: a frame with a magnifying ring, drawn at both icon sizes.
QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 90, 160));
    painter.setPen(Qt::NoPen);
    painter.drawRect(QRectF(0, size * 0.15, size * 0.75, size * 0.6));
    // Sizes are fractions of the icon's edge, so the ring's pen is 2 pixels wide at 16 and 4 at
    // 32.
    painter.setPen(QPen(QColor(230, 180, 40), size / 8.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(size * 0.4, size * 0.4, size * 0.45, size * 0.45));
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Where the count stopped in a damaged file, and why.
QString DamageText(const lumivet::tRecordWalk& walk) {
  // walk.frames counts whole records, so after 12 good frames the damaged one is record 13.
  const QString where =
      QString("The file is damaged at offset %1: record %2 ").arg(walk.offset).arg(walk.frames + 1);
  // Cut is the one other case that gets here: OnAnalyze returns on ReadError before this text is
  // built and does not ask for it on End.
  const QString why = walk.end == lumivet::eWalkEnd::BadTag
                          ? QString("does not start with a sample header.")
                          : QString("should hold %1 bytes, but the file holds only %2 of them.")
                                .arg(walk.length)
                                .arg(walk.present);
  return where + why + QString(" The %1 frames before it were counted.").arg(walk.frames);
}

// Returns its argument so that it can wrap a control while that control is being added to a
// layout.
QLineEdit* ReadOnly(QLineEdit* edit) {
  edit->setReadOnly(true);
  return edit;
}

}  // namespace

CLumivetDlg::CLumivetDlg(QWidget* parent) : CDialog(IDD_LUMIVET_DIALOG, parent) {
  setWindowTitle("Lumivet");
}

CLumivetDlg::~CLumivetDlg() = default;

void CLumivetDlg::BuildControls() {
  auto* layout = new QVBoxLayout(this);

  auto* files = new QGridLayout;
  files->addWidget(new QLabel("Dump File to Analyze", this), 0, 0, 1, 2);
  files->addWidget(ReadOnly(AddControl<QLineEdit>(IDC_DUMPFILE, nullptr)), 1, 0);
  files->addWidget(AddControl<QPushButton>(IDC_BROWSE, nullptr, "Browse"), 1, 1);
  files->addWidget(new QLabel("Kdu_show path", this), 2, 0, 1, 2);
  files->addWidget(ReadOnly(AddControl<QLineEdit>(IDC_KDUPATH, nullptr)), 3, 0);
  files->addWidget(AddControl<QPushButton>(IDC_BROWSEKDU, nullptr, "Browse"), 3, 1);
  files->setColumnStretch(0, 1);
  layout->addLayout(files);

  auto* information = new QGroupBox("File Information", this);
  auto* infoLayout = new QGridLayout(information);
  infoLayout->addWidget(new QLabel("Number of Frames", information), 0, 0);
  infoLayout->addWidget(ReadOnly(AddControl<QLineEdit>(IDC_NUMFRAMES, information)), 0, 1);
  infoLayout->addWidget(new QLabel("Format", information), 1, 0);
  infoLayout->addWidget(ReadOnly(AddControl<QLineEdit>(IDC_FORMAT, information)), 1, 1);
  infoLayout->addWidget(AddControl<QPushButton>(IDC_ANALYZE, information, "Analyze!"), 0, 2, 2, 1);
  layout->addWidget(information);

  auto* checker = new QGroupBox("Frame Checker", this);
  auto* checkLayout = new QGridLayout(checker);
  m_sliderFrame = AddControl<QSlider>(IDC_FRAMESLIDER, checker, Qt::Horizontal);
  checkLayout->addWidget(m_sliderFrame, 0, 0, 1, 4);
  checkLayout->addWidget(new QLabel("Frame To View", checker), 1, 0);
  auto* frameEdit = AddControl<QLineEdit>(IDC_FRAMETOVIEW, checker);
  // The pattern takes digits alone, so no sign can be typed, but it also accepts an empty box.
  frameEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), frameEdit));
  checkLayout->addWidget(frameEdit, 1, 1);
  auto* luma = AddControl<QRadioButton>(IDC_LUMA, checker, "Luma");
  auto* chroma = AddControl<QRadioButton>(IDC_CHROMA, checker, "Chroma");
  // Both stay disabled until Analyze meets a two-segment mode.
  luma->setEnabled(false);
  chroma->setEnabled(false);
  checkLayout->addWidget(luma, 2, 0);
  checkLayout->addWidget(ReadOnly(AddControl<QLineEdit>(IDC_LUMAFRAMENUM, checker)), 2, 1);
  checkLayout->addWidget(chroma, 3, 0);
  checkLayout->addWidget(ReadOnly(AddControl<QLineEdit>(IDC_CHROMAFRAMENUM, checker)), 3, 1);
  auto* view = AddControl<QPushButton>(IDC_VIEWFRAME, checker, "View Frame");
  view->setDefault(true);
  checkLayout->addWidget(view, 1, 3, 3, 1);
  layout->addWidget(checker);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(AddControl<QPushButton>(IDOK, nullptr, "Quit"));
  buttons->addWidget(AddControl<QPushButton>(IDCANCEL, nullptr, "Cancel"));
  layout->addLayout(buttons);

  OnBnClicked(IDC_BROWSE, [this] { OnBrowse(); });
  OnBnClicked(IDC_BROWSEKDU, [this] { OnBrowseKdu(); });
  OnBnClicked(IDC_ANALYZE, [this] { OnAnalyze(); });
  OnBnClicked(IDC_VIEWFRAME, [this] { OnViewFrame(); });
  OnEnChange(IDC_FRAMETOVIEW, [this] { OnChangeFrameToView(); });
}

// The number box is bound to m_nFrameEdit rather than to m_nSelectedFrame, so handlers copy
// between the two around UpdateData.
void CLumivetDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FRAMESLIDER, m_sliderFrame);
  DDX_Text(pDX, IDC_FRAMETOVIEW, m_nFrameEdit);
}

BOOL CLumivetDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setWindowIcon(ProgramIcon());
  // There is nothing to view before a file has been analyzed; OnAnalyze enables the button.
  GetDlgItem(IDC_VIEWFRAME)->setEnabled(false);
  m_strDumpPath.clear();
  m_nFrameCount = 0;
  m_nSelectedFrame = 0;
  m_nVideoMode = 0;
  m_nBufferSize = 0;
  m_strKduPath = lumivet::ReadKduPath();
  SetDlgItemText(IDC_KDUPATH, m_strKduPath);
  return TRUE;
}

void CLumivetDlg::OnBrowse() {
  CFileDialog dialog(TRUE, "bin", QString(), OFN_HIDEREADONLY, "Bin Files (*.bin)|*.bin||", this);
  if (dialog.DoModal() == IDOK) {
    // The full path is kept for opening, while the box shows just the file name.
    m_strDumpPath = dialog.GetPathName();
    SetDlgItemText(IDC_DUMPFILE, dialog.GetFileName());
  } else {
    // Cancelling drops an earlier choice too, so Analyze then asks for a file.
    m_strDumpPath.clear();
  }
}

void CLumivetDlg::OnBrowseKdu() {
  CFileDialog dialog(TRUE, "bin", "kdu_show.exe", OFN_HIDEREADONLY, "kdu_show.exe|kdu_show.exe||", this);
  if (dialog.DoModal() != IDOK) return;
  // The folder is the path without the chosen file's name at its end (the folder itself may hold that name).
  const QString path = dialog.GetPathName();
  // "C:\kdu\kdu_show.exe" has 19 characters and the name 12, which leaves the 7 of "C:\kdu\". The
  // separator at the end must stay, because frame file names are appended directly to this folder.
  m_strKduPath = path.left(path.size() - dialog.GetFileName().size());
  SetDlgItemText(IDC_KDUPATH, m_strKduPath);
  lumivet::StoreKduPath(m_strKduPath);
}

void CLumivetDlg::OnAnalyze() {
  if (m_strDumpPath.isEmpty()) {
    AfxMessageBox("You have to pick a file first!");
    return;
  }
  m_file.Close();  // the previous file
  BYTE header[kFirstRecordOffset];
  DWORD read = 0;
  const bool opened = m_file.Open(m_strDumpPath);
  // The conditions run left to right: nothing is read from a file that did not open, and the magic
  // is checked once all 8 bytes are there.
  if (!opened || !m_file.Read(header, sizeof header, read) || read != sizeof header ||
      !HasStreamFileMagic(std::span<const BYTE>(header, read))) {
    AfxMessageBox("Invalid Dump file");
    m_file.Close();
    return;
  }
  m_nVideoMode = header[7];
  SetDlgItemText(IDC_FORMAT, QString::number(m_nVideoMode));
  if (IsTwoSegmentMode(m_nVideoMode)) {
    GetDlgItem(IDC_LUMA)->setEnabled(true);
    GetDlgItem(IDC_CHROMA)->setEnabled(true);
    // Luma is preselected so that View Frame has a choice to go by from the start.
    GetDlgItemAs<QRadioButton>(IDC_LUMA)->setChecked(true);
  }

  // The payloads are read through a buffer of their own size limit; their contents are not used here.
  std::vector<BYTE> payload(kAnalyzeBufferSize);
  m_nFrameCount = 0;
  const lumivet::tRecordWalk walk =
      lumivet::WalkRecords(m_file, kFirstRecordOffset, payload, [this](int frames, DWORD length) {
        // The limit stays at or above each counted length: records of 5000, 5050 and 6000 bytes
        // take it to 5100, leave it there, then raise it to 6100.
        if (length > m_nBufferSize) m_nBufferSize = std::int64_t{length} + 100;
        m_nFrameCount = frames;
        SetDlgItemText(IDC_NUMFRAMES, QString::number(m_nFrameCount));
        // The walk runs inside this click handler, so the running count shows because repaint
        // draws at once instead of waiting for the event loop.
        repaint();
      });
  // A failed read gives up the file: it is closed, and the slider range and selection below are
  // not set from this walk.
  if (walk.end == lumivet::eWalkEnd::ReadError) {
    AfxMessageBox(QString("Unexpected ReadFile Error on frame %1.  %2 bytes expected, %3 bytes read")
                      .arg(m_nFrameCount)
                      .arg(walk.length)
                      .arg(walk.present));
    m_file.Close();
    return;
  }
  // The callback is not called for a file without frames, so the count of 0 is shown from here.
  SetDlgItemText(IDC_NUMFRAMES, QString::number(m_nFrameCount));
  GetDlgItem(IDC_VIEWFRAME)->setEnabled(true);
  // With no frames Qt raises the maximum to the minimum, giving the range 1 to 1; SeekToRecord
  // then refuses frame 1 because it is above the count of 0.
  m_sliderFrame->setRange(1, m_nFrameCount);
  m_nFrameEdit = m_nSelectedFrame = 1;
  UpdateData(FALSE);
  m_sliderFrame->setFocus();
  m_file.Seek(kFirstRecordOffset);
  // Damage is reported after the controls are set up, since the frames counted before it can still
  // be viewed.
  if (walk.end != lumivet::eWalkEnd::End) AfxMessageBox(DamageText(walk));
}

// Records differ in length, so the way to a frame leads from the first record through each header
// before it. For frame 3 two records are passed, and the file then stands at the third record's
// header, where ReadRecord must start. The range check matters because the number box accepts
// numbers beyond the frame count.
bool CLumivetDlg::SeekToRecord(int frame) {
  if (frame < 1 || frame > m_nFrameCount || !m_file.Seek(kFirstRecordOffset)) return false;
  BYTE record[sizeof(tSampleRecordHeader)];
  for (int passed = 1; passed < frame; ++passed) {
    DWORD read = 0;
    if (!m_file.Read(record, sizeof record, read)) return false;
    if (read < sizeof record) continue;  // a short header read passes as one record
    const std::optional<tSampleRecordHeader> header =
        ReadSampleRecordHeader(std::span<const BYTE>(record, read));
    if (!header || !m_file.SeekRelative(header->Length())) return false;
  }
  return true;
}

// Expects the file to stand at a record header, as SeekToRecord leaves it. False covers a failed
// or short read, an unusable header and a length over the limits.
bool CLumivetDlg::ReadRecord(std::vector<BYTE>& sample) {
  BYTE record[sizeof(tSampleRecordHeader)];
  DWORD read = 0;
  if (!m_file.Read(record, sizeof record, read)) return false;
  const std::optional<tSampleRecordHeader> header =
      ReadSampleRecordHeader(std::span<const BYTE>(record, read));
  if (!header) return false;
  const DWORD length = header->Length();
  // The record must fit the buffer and the rest of the file; nothing is allocated for bytes that are not
  // there.
  if (length > m_nBufferSize || length > m_file.Remaining()) return false;
  sample.resize(length);
  return m_file.Read(sample.data(), length, read) && read == length;
}

bool CLumivetDlg::WriteTwoSegmentFrame(std::vector<BYTE>& sample, QString& file) {
  // The sample is the chroma segment, then the luma segment.
  std::vector<BYTE> luma = sample;
  std::size_t lumaLength = luma.size();
  lumivet::SkipToSecondSegment(luma.data(), lumaLength);
  // With 1000 bytes and the second header at 400, the chroma is the first 400 bytes and the luma
  // the last 600. Without a second header both lengths cover the whole sample.
  std::size_t chromaLength = lumivet::FindSecondHeader(sample.data(), sample.size()).value_or(sample.size());
  // Each segment carries its frame number big-endian in bytes 4 to 7 of its header; a segment too
  // short to hold it shows 0.
  m_nLumaFrameNumber = lumaLength >= 8 ? ztc::ReadBe32(luma.data() + 4) : 0;
  m_nChromaFrameNumber = chromaLength >= 8 ? ztc::ReadBe32(sample.data() + 4) : 0;
  SetDlgItemText(IDC_LUMAFRAMENUM, QString::number(m_nLumaFrameNumber));
  SetDlgItemText(IDC_CHROMAFRAMENUM, QString::number(m_nChromaFrameNumber));

  // A component-first luma is merged with the chroma into one picture, so the Luma and Chroma
  // buttons have no say here.
  if (lumivet::IsComponentProgression(luma.data(), lumaLength)) {
    file = QString("%1Temp_%2.JP2").arg(m_strKduPath).arg(m_nSelectedFrame);
    if (lumivet::MergeLumaChromaJp2(luma.data(), lumaLength, sample.data(), chromaLength, file) !=
        lumivet::MergeResult::kWritten) {
      AfxMessageBox("Failed to create JP2 File");
      return false;
    }
    return true;
  }
  const bool wantLuma = GetDlgItemAs<QRadioButton>(IDC_LUMA)->isChecked();
  file = QString(wantLuma ? "%1Temp_%2_Luma.J2C" : "%1Temp_%2_Chroma.J2C")
             .arg(m_strKduPath)
             .arg(m_nSelectedFrame);
  const bool written = wantLuma ? lumivet::WriteJ2cFile(file, luma.data(), lumaLength)
                                : lumivet::WriteJ2cFile(file, sample.data(), chromaLength);
  if (!written) {
    AfxMessageBox("Failed to make J2C file");
    return false;
  }
  return true;
}

void CLumivetDlg::OnViewFrame() {
  const QString program = lumivet::ViewerProgram(m_strKduPath);
  if (!SeekToRecord(m_nSelectedFrame)) {
    AfxMessageBox("Couldn't get selected Sample");
    return;
  }
  std::vector<BYTE> sample;
  if (!ReadRecord(sample)) {
    AfxMessageBox("Failed to read sample from file");
    return;
  }
  QString file;
  // Passed by reference: the writers reduce it to the bytes written after the header.
  std::size_t length = sample.size();
  if (IsTwoSegmentMode(m_nVideoMode)) {
    if (!WriteTwoSegmentFrame(sample, file)) return;
  } else {
    file = QString("%1Temp_%2.JP2").arg(m_strKduPath).arg(m_nSelectedFrame);
    // A raw JPEG 2000 code-stream starts with FF 4F and a JP2 file with 00, so the byte behind the
    // 16-byte header tells whether a preamble is needed. The length test keeps sample[16] inside
    // the buffer. In other cases, and in mode 4 whatever the byte, the payload is written as it is
    // under the .JP2 name.
    const bool bareCodeStream = m_nVideoMode != 4 && length > kNrwHeaderSize && sample[16] == 0xFF;
    const bool written = bareCodeStream ? lumivet::WriteJp2File(file, sample.data(), length)
                                        : lumivet::WriteJ2cFile(file, sample.data(), length);
    if (!written) return;
  }
  lumivet::StartViewer(program, file);
  m_sliderFrame->setFocus();
}

void CLumivetDlg::OnHScroll(UINT nSBCode, UINT, QAbstractSlider* pScrollBar) {
  if (pScrollBar != m_sliderFrame) return;
  if (nSBCode <= SB_THUMBTRACK) {
    // sliderPosition follows the handle during a drag, even when Qt holds back value until
    // release.
    m_nSelectedFrame = m_sliderFrame->sliderPosition();
  } else if (nSBCode == SB_TOP) {
    m_sliderFrame->setValue(1);
    m_nSelectedFrame = 1;
  } else if (nSBCode == SB_BOTTOM) {
    m_sliderFrame->setValue(m_nFrameCount);
    m_nSelectedFrame = m_nFrameCount;
  } else {
    return;
  }
  m_nFrameEdit = m_nSelectedFrame;
  // Filling the number box can raise its change event; the flag makes OnChangeFrameToView ignore
  // it, so the handler does not read the number back and move the slider again.
  m_bOwnUpdate = true;
  UpdateData(FALSE);
  m_bOwnUpdate = false;
}

void CLumivetDlg::OnChangeFrameToView() {
  if (m_bOwnUpdate) return;
  UpdateData(TRUE);
  m_nSelectedFrame = m_nFrameEdit;
  // Qt clamps the slider to its range, so with 100 frames a typed 250 puts it at 100.
  m_sliderFrame->setValue(m_nSelectedFrame);
}

void CLumivetDlg::OnSetFocus() {
  // The pointer is null until BuildControls has made the slider.
  if (m_sliderFrame) m_sliderFrame->setFocus();
}

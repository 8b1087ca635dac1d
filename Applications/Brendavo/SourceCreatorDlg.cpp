/*
 * Collects still images with a frame count each, writes them as raw sample files and plays those
 * through an encode graph into the destination stream. Paths, names and frame counts sit in three
 * parallel lists that share their index with the rows of the list widget, so adding and deleting
 * must change them together. A plain run writes one raw file, runs one timed pass and checks the
 * result; an HD run writes a luma and a chroma file, runs a pass for each and joins the outputs.
 * The graph is created on the first run that needs it and kept for later ones.
 */
#include "Applications/Brendavo/SourceCreatorDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include "Applications/Brendavo/BoardEncodeGraph.h"
#include "Applications/Brendavo/EncoderDefaults.h"
#include "Applications/Brendavo/ImageConversion.h"
#include "Applications/Brendavo/LumaChromaCombiner.h"
#include "Applications/Brendavo/Resource.h"
#include "Applications/Brendavo/RunFiles.h"
#include "Applications/Brendavo/SourceFilePicker.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Platform/Files/Clock.h"
#include "Platform/Registry/RegKey.h"
#include "Platform/Ui/FileDialog.h"
#include "Platform/Ui/FitToText.h"
#include "Platform/Ui/MessageBox.h"

namespace {

const char* const kSettingsKey = "Software\\Norwend\\Brendavo\\Settings";
const char* const kDefaultDestination = "C:\\Blahblah.bin";
constexpr int kDeleteKey = 46;
// Running time of a pass per frame: a list that adds up to 10 frames runs for 200 ms.
constexpr DWORD kMillisecondsPerFrame = 20;
constexpr char kNothingEncoded[] = "No data from ZTC740";

const char* const kDepths[] = {"8-bit", "10-bit", "12-bit", "14-bit", "16-bit"};
// The row number is the packing index given to the conversion, so the order matters:
// OnFormatChange takes rows 0-3 as the 8-bit packings, and EncodeHd uses rows 0 and 3 by number.
const char* const kPackings[] = {"8-bit Y",  "8-bit YUY2",   "8-bit YYUV",  "8-bit UVUV",
                                 "16-bit Y", "16-bit  YUY2", "16-bit YYUV", "16-bit UVUV"};

// Icon 128: a picture turning into a stream of frames, at both icon sizes.
QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 140, 70));
    painter.drawRect(QRectF(0, 0, size * 0.55, size * 0.55));
    painter.setBrush(QColor(40, 80, 160));
    for (int i = 0; i < 3; ++i)
      painter.drawRect(QRectF(size * (0.3 + 0.22 * i), size * 0.65, size * 0.18, size * 0.3));
    icon.addPixmap(pixmap);
  }
  return icon;
}

bool OpenSettings(CRegKey& key) {
  return key.Create(HKEY_CURRENT_USER, kSettingsKey, nullptr, REG_OPTION_NON_VOLATILE,
                    KEY_READ | KEY_WRITE | KEY_CREATE_SUB_KEY) == ERROR_SUCCESS;
}

// Looks for backslashes only: "C:\pics\a.bmp" gives "a.bmp", while a path without one comes back
// whole.
QString FileNameOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf('\\');
  return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace

CSourceCreatorDlg::CSourceCreatorDlg(QWidget* parent, GraphFactory graphFactory)
    : CDialog(IDD_RAVOSOURCEENCODER_DIALOG, parent), m_graphFactory(std::move(graphFactory)) {
  setWindowTitle("RavoSourceEncoder");
  // Only the factory is set here; the graph itself is not made before a run has written its source
  // file.
  if (!m_graphFactory) m_graphFactory = [] { return brendavo::MakeBoardEncodeGraph(); };
}

CSourceCreatorDlg::~CSourceCreatorDlg() {
  // The graph is still null when no run got as far as needing it.
  if (m_graph) m_graph->TearDown();
}

void CSourceCreatorDlg::BuildControls() {
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Source Image files (BMP,JPG,GIF,PNG)", this), 0, 0, 1, 3);
  m_listSources = AddControl<QListWidget>(IDC_SOURCES, nullptr);
  // Routes the list's key and focus events through eventFilter, which handles deletion and
  // deselection.
  m_listSources->installEventFilter(this);
  layout->addWidget(m_listSources, 1, 0, 4, 2);
  layout->addWidget(AddControl<QPushButton>(IDC_ADD_SOURCES, nullptr, "Add.."), 1, 2);
  layout->addWidget(new QLabel("Frames per File", this), 2, 2);
  layout->addWidget(AddControl<QLineEdit>(IDC_FRAMES, nullptr), 3, 2);

  layout->addWidget(new QLabel("Destination .bin file", this), 5, 0, 1, 3);
  auto* destination = AddControl<QLineEdit>(IDC_DESTINATION, nullptr);
  destination->setReadOnly(true);
  layout->addWidget(destination, 6, 0, 1, 2);
  layout->addWidget(AddControl<QPushButton>(IDC_BROWSE_DESTINATION, nullptr, "Browse..."), 6, 2);

  m_comboDepth = AddControl<QComboBox>(IDC_DEPTH, nullptr);
  for (const char* text : kDepths) m_comboDepth->addItem(text);
  m_comboPacking = AddControl<QComboBox>(IDC_PACKING, nullptr);
  for (const char* text : kPackings) m_comboPacking->addItem(text);
  layout->addWidget(m_comboDepth, 7, 0);
  layout->addWidget(m_comboPacking, 7, 1);

  layout->addWidget(AddControl<QPushButton>(IDC_ENCODER_PARAMETERS, nullptr, "Encoder Parameters"), 8, 0);
  m_checkHd = AddControl<QCheckBox>(IDC_HD, nullptr, "HD");
  layout->addWidget(m_checkHd, 8, 1);
  auto* chroma = AddControl<QPushButton>(IDC_CHROMA_PARAMETERS, nullptr, "Chroma Parameters");
  // Matches the unchecked HD box; OnHdClicked shows the button when HD is chosen.
  chroma->setVisible(false);
  layout->addWidget(chroma, 8, 2);

  layout->addWidget(AddControl<QPushButton>(IDC_ENCODE_SOURCE, nullptr, "Encode Source!"), 9, 0);
  m_progress = AddControl<QProgressBar>(IDC_PROGRESS, nullptr);
  m_progress->setTextVisible(false);
  layout->addWidget(m_progress, 9, 1);
  layout->addWidget(AddControl<QPushButton>(IDOK, nullptr, "Quit"), 9, 2);

  OnBnClicked(IDC_ADD_SOURCES, [this] { OnAddSources(); });
  OnBnClicked(IDC_BROWSE_DESTINATION, [this] { OnBrowseDestination(); });
  OnBnClicked(IDC_ENCODER_PARAMETERS, [this] { OnEncoderParameters(); });
  OnBnClicked(IDC_CHROMA_PARAMETERS, [this] { OnChromaParameters(); });
  OnBnClicked(IDC_HD, [this] { OnHdClicked(); });
  OnBnClicked(IDC_ENCODE_SOURCE, [this] { OnEncodeSource(); });
  // The activated signal comes from a user's choice only, so the setCurrentIndex call inside
  // OnFormatChange does not trigger the handler again.
  connect(m_comboDepth, &QComboBox::activated, this, [this] { OnFormatChange(); });
  connect(m_comboPacking, &QComboBox::activated, this, [this] { OnFormatChange(); });
}

BOOL CSourceCreatorDlg::OnInitDialog() {
  setWindowIcon(ProgramIcon());
  // Set before the registry is tried, so that record A holds the built-in values even when the
  // settings key cannot be opened.
  brendavo::SetDefaultEncoderParms(&m_parmsA);
  tZtcKelEncoderType2Parms builtIn;
  brendavo::SetDefaultEncoderParms(&builtIn);
  CRegKey key;
  if (OpenSettings(key)) {
    GetSettingStr(key, "Output Path Name", m_strDestination, kDefaultDestination, 260);
    GetSettingBin(key, "Encoder Parms A", &m_parmsA, sizeof m_parmsA, &builtIn, sizeof builtIn);
    GetSettingBin(key, "Encoder Parms B", &m_parmsB, sizeof m_parmsB, &builtIn, sizeof builtIn);
    m_nFramesPerFile = GetSettingInt(key, "Frames", 1);
    m_nPllHi = static_cast<BYTE>(GetSettingInt(key, "PLL HI", 0));
    m_nPllHiDec = static_cast<BYTE>(GetSettingInt(key, "PLL HI Dec", 8));
  }
  SetDlgItemText(IDC_DESTINATION, m_strDestination);
  m_comboDepth->setCurrentIndex(0);
  m_comboPacking->setCurrentIndex(1);
  // Comes after the settings are loaded, because the base handler does the first data exchange,
  // which puts m_nFramesPerFile into the frames field.
  CDialog::OnInitDialog();
  return TRUE;
}

void CSourceCreatorDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_FRAMES, m_nFramesPerFile);
  // The limit applies to one list entry, not to the whole run: three entries of 30 frames give a
  // run of 90.
  DDV_MinMaxInt(pDX, m_nFramesPerFile, 1, 30);
}

bool CSourceCreatorDlg::eventFilter(QObject* watched, QEvent* event) {
  // Both events still go on to the base class afterwards, so the handlers here act in addition to
  // the list's own behaviour.
  if (watched == m_listSources) {
    if (event->type() == QEvent::KeyPress) OnVKeyToItem(static_cast<QKeyEvent*>(event)->key());
    if (event->type() == QEvent::FocusOut) OnSourcesKillFocus();
  }
  return CDialog::eventFilter(watched, event);
}

void CSourceCreatorDlg::SaveSettings() {
  CRegKey key;
  // Without the key nothing is stored, and the current values last only as long as the dialog.
  if (!OpenSettings(key)) return;
  SetSettingBin(key, "Encoder Parms A", &m_parmsA, sizeof m_parmsA);
  SetSettingBin(key, "Encoder Parms B", &m_parmsB, sizeof m_parmsB);
  SetSettingStr(key, "Output Path Name", m_strDestination.toLocal8Bit().constData());
  SetSettingInt(key, "Frames", m_nFramesPerFile);
  SetSettingInt(key, "PLL HI", m_nPllHi);
  SetSettingInt(key, "PLL HI Dec", m_nPllHiDec);
}

void CSourceCreatorDlg::OnEncoderParameters() {
  GetEncoderParameters(&m_parmsA);
  SaveSettings();
}

void CSourceCreatorDlg::OnChromaParameters() {
  GetEncoderParameters(&m_parmsB);
  SaveSettings();
}

void CSourceCreatorDlg::OnBrowseDestination() {
  // FALSE asks for a save dialog, so a file that does not exist yet can be named; "bin" is the
  // default extension, which DerivedPath later looks for in the path.
  CFileDialog dialog(FALSE, "bin", QString(), OFN_HIDEREADONLY, "Bin Files (*.bin)|*.bin||", this);
  if (dialog.DoModal() == IDOK) {
    m_strDestination = dialog.GetPathName();
    // The field shows the bare file name, so the full path must be taken from m_strDestination and
    // not read back from the control.
    SetDlgItemText(IDC_DESTINATION, dialog.GetFileName());
  } else {
    // Cancelling drops the earlier choice as well, and OnEncodeSource then asks for a destination.
    m_strDestination.clear();
  }
}

void CSourceCreatorDlg::OnAddSources() {
  QStringList files;
  if (!brendavo::PickSourceFiles(this, files)) return;
  // Reads the frames field and checks its range after the files are picked; a count outside 1 to
  // 30 leaves the list unchanged.
  if (!UpdateData(TRUE)) return;
  int row = m_listSources->currentRow();
  // A current row counts only while it is selected, because the current item outlives a cleared
  // selection.
  const bool insert =
      row >= 0 && m_listSources->currentItem() != nullptr && m_listSources->currentItem()->isSelected();
  // New entries go behind the selected row, otherwise to the end. With row 1 selected, two files
  // land in rows 2 and 3, in the order picked.
  int at = insert ? row + 1 : m_listSources->count();
  for (const QString& path : files) {
    const QString name = FileNameOf(path);
    // The same position is used in all three lists and in the widget, which keeps entry and row in
    // step.
    m_sourcePaths.insert(at, path);
    m_sourceNames.insert(at, name);
    m_sourceFrames.insert(m_sourceFrames.begin() + at, m_nFramesPerFile);
    m_listSources->insertItem(at, QString("%1 for %2 frames").arg(name).arg(m_nFramesPerFile));
    ++at;
  }
  ztc::ui::FitWidthToRows(m_listSources);
}

void CSourceCreatorDlg::OnVKeyToItem(int key) {
  if (key != Qt::Key_Delete && key != kDeleteKey) return;
  QListWidgetItem* item = m_listSources->currentItem();
  // Ignores the key when no row is highlighted, so that an entry is not removed merely because it
  // is the current one.
  if (item == nullptr || !item->isSelected()) return;
  // The row is taken before anything is removed, and the one number then serves every list.
  const int row = m_listSources->row(item);
  m_sourcePaths.removeAt(row);
  m_sourceNames.removeAt(row);
  m_sourceFrames.erase(m_sourceFrames.begin() + row);
  // takeItem hands ownership of the item to the caller, so it has to be deleted here.
  delete m_listSources->takeItem(row);
}

void CSourceCreatorDlg::OnSourcesKillFocus() {
  m_listSources->clearSelection();
}

void CSourceCreatorDlg::OnFormatChange() {
  // The 8-bit packings allow only 8-bit depth. Choosing "12-bit" while "8-bit YUY2" is set
  // therefore snaps the depth back to row 0.
  if (m_comboPacking->currentIndex() < 4) m_comboDepth->setCurrentIndex(0);
}

void CSourceCreatorDlg::OnHdClicked() {
  const bool hd = m_checkHd->isChecked();
  GetDlgItem(IDC_CHROMA_PARAMETERS)->setVisible(hd);
  SetDlgItemText(IDC_ENCODER_PARAMETERS, hd ? "Luma Parameters" : "Encoder Parameters");
  // An HD run uses fixed packings and depth, so both choices are locked while it is selected.
  // Record A then serves luma and record B chroma, hence the changed button text.
  m_comboDepth->setEnabled(!hd);
  m_comboPacking->setEnabled(!hd);
}

void CSourceCreatorDlg::WriteSourceSamples(brendavo::SourceFile* file, int depthIndex, int packingIndex,
                                           const QString& path, int frames) {
  // The video mode is passed by reference and outlives the call: the last image that passes the
  // width check decides the mode that EncodeHd gives to the combined stream.
  brendavo::ConvertImage(file, depthIndex, packingIndex, path, frames, m_nVideoMode);
}

void CSourceCreatorDlg::StepProgress(int amount) {
  m_progress->setValue(m_progress->value() + amount);
}

int CSourceCreatorDlg::WriteSourceFile(const QString& path, BYTE frameRate, int packingIndex, int depthIndex,
                                       int progressStep) {
  brendavo::SourceFile file;
  // A file that cannot be created is not reported here; the graph's source then fails to open it.
  const bool created = file.Create(path.toStdString());
  BYTE header[10];
  brendavo::RawSourceHeader(frameRate, header);
  // The header has to come before the first sample record.
  file.Write(header);
  int frames = 0;
  // Adds up the frames of all entries, which later sets the length of the pass: entries of 3 and 5
  // frames return 8, or 160 ms.
  for (int i = 0; i < m_sourcePaths.size(); ++i) {
    WriteSourceSamples(&file, depthIndex, packingIndex, m_sourcePaths[i], m_sourceFrames[i]);
    // A bad image closed the file: the rest of the run cannot use it.
    if (created && !file.IsOpen()) return -1;
    frames += m_sourceFrames[i];
    StepProgress(progressStep);
  }
  // Flushes the records to disk before the graph's source opens the file.
  file.Close();
  return frames;
}

void CSourceCreatorDlg::RunPass(int frames) {
  m_graph->Run();
  // The pass ends by time and not by a signal from the graph. The sleep blocks the calling thread,
  // so the dialog takes no input meanwhile.
  Sleep(kMillisecondsPerFrame * static_cast<DWORD>(frames));
  m_graph->StopAndRewind();
  // Releases the writer, so that the encoded file can be read and the graph built again for the
  // next pass.
  m_graph->TearDown();
}

void CSourceCreatorDlg::OnEncodeSource() {
  const int n = static_cast<int>(m_sourcePaths.size());
  // One step of 20 for each image and one for the pass: three images give a range of 80.
  m_progress->setRange(0, 20 * (n + 1));
  m_progress->setValue(0);
  if (m_strDestination.isEmpty() || n == 0) {
    AfxMessageBox("You must specify source and destination filenames!");
    return;
  }
  if (m_checkHd->isChecked()) {
    EncodeHd();
    return;
  }
  m_strUncompressed = brendavo::DerivedPath(m_strDestination, "_UNC.bin");
  const int frames = WriteSourceFile(m_strUncompressed, 0x0F, m_comboPacking->currentIndex(),
                                     m_comboDepth->currentIndex(), 20);
  // The conversion has already shown its message for the bad image, so the run ends without
  // another one.
  if (frames < 0) return;
  m_nLastRunFrames = frames;
  if (!m_graph) m_graph = m_graphFactory();
  if (FAILED(m_graph->Build(m_strUncompressed, m_strDestination, m_parmsA))) return;
  // The same sequence as RunPass, except that the progress step falls between the wait and the
  // stop.
  m_graph->Run();
  Sleep(kMillisecondsPerFrame * static_cast<DWORD>(frames));
  StepProgress(20);
  m_graph->StopAndRewind();
  // Must come before ReportCreated, which reads the destination that the writer holds until then.
  m_graph->TearDown();
  ReportCreated();
}

void CSourceCreatorDlg::ReportCreated() {
  // A pass in which the codec delivered nothing leaves no sample in the destination: that is no file.
  if (!brendavo::HoldsEncodedSample(m_strDestination)) {
    AfxMessageBox(kNothingEncoded);
    return;
  }
  AfxMessageBox("File Created!");
  // The bar is cleared on success only; after an empty result it stays where it is until the next
  // run resets it.
  m_progress->setValue(0);
}

void CSourceCreatorDlg::EncodeHd() {
  const int n = static_cast<int>(m_sourcePaths.size());
  // Same range as a single pass, split differently: each image counts 10 in each of the two files,
  // and each pass counts 10.
  m_progress->setRange(0, 20 * (n + 1));
  m_progress->setValue(0);
  // For "clip.bin" the raw files are "clip_UNCY.bin" and "clip_UNCC.bin", the encoded ones
  // "clip_Y.bin" and "clip_C.bin".
  const QString lumaSource = brendavo::DerivedPath(m_strDestination, "_UNCY.bin");
  const QString chromaSource = brendavo::DerivedPath(m_strDestination, "_UNCC.bin");
  const QString lumaEncoded = brendavo::DerivedPath(m_strDestination, "_Y.bin");
  const QString chromaEncoded = brendavo::DerivedPath(m_strDestination, "_C.bin");

  // Packing 0 carries luma alone and packing 3 chroma alone, both at 8 bits. Both files are
  // written before the first pass, so a bad image ends the run before the graph is built.
  const int frames = WriteSourceFile(lumaSource, 0x3C, 0, 0, 10);
  if (frames < 0) return;
  if (WriteSourceFile(chromaSource, 0x3C, 3, 0, 10) < 0) return;
  // Both raw files come from the same list, so one count serves both passes.
  m_nLastRunFrames = frames;

  if (!m_graph) m_graph = m_graphFactory();
  HRESULT hr = m_graph->Build(lumaSource, lumaEncoded, m_parmsA);
  if (FAILED(hr)) {
    AfxMessageBox(QString::asprintf("Luma Graph Failed: %X", static_cast<unsigned>(hr)));
    return;
  }
  RunPass(frames);
  StepProgress(10);

  // Reuses the same graph object, now with the chroma files and record B.
  hr = m_graph->Build(chromaSource, chromaEncoded, m_parmsB);
  if (FAILED(hr)) {
    AfxMessageBox(QString::asprintf("Chroma Graph Failed: %X", static_cast<unsigned>(hr)));
    return;
  }
  RunPass(frames);
  StepProgress(10);

  // Both passes are torn down by now, so the two encoded files are finished and can be read.
  hr = brendavo::CombineLumaChroma(lumaEncoded, chromaEncoded, m_strDestination, m_nVideoMode);
  if (FAILED(hr)) {
    AfxMessageBox(QString::asprintf("Combine File Failed: %X", static_cast<unsigned>(hr)));
    return;
  }
  ReportCreated();
}

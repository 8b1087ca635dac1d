/*
 * Shows an encoder record in combo boxes, check boxes, number fields and lists, and writes the
 * controls back into the record when OK is pressed. BuildControls creates the controls and
 * connects their handlers, OnInitDialog fills them from m_parms, and OnOK reads them back. Until
 * then the list texts themselves hold the edits: double clicks and loaded files only rewrite
 * lines, which OnOK parses again. The formatting helpers and their readers therefore have to stay
 * in step. Combo boxes work by position, so the order of their entries is the coding of the
 * record's fields.
 */
#include "Libraries/Zentrox/EncoderParmsDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <string>

#include "Include/VideoMode.h"
#include "Libraries/Zentrox/DropDownCombo.h"
#include "Libraries/Zentrox/ItemEditorDlg.h"
#include "Libraries/Zentrox/NumberText.h"
#include "Libraries/Zentrox/Resource.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Platform/Files/Paths.h"
#include "Platform/Ui/FileDialog.h"
#include "Platform/Ui/FitToText.h"

namespace {

// FillList reads this many words without a further check, so each array passed to it needs at
// least 19 entries.
constexpr int kValueLines = 19;
// Bounds the writes to multiLayerRates in OnOK.
constexpr int kMultiLayerLines = 16;

// Pixel interface check boxes and their bits in byte 13.
constexpr struct {
  int id;
  int bit;
} kPixelFlags[] = {{IDC_USEHVF, 6},
                   {IDC_FIELDPOLARITY, 3},
                   {IDC_HSYNCPOLARITY, 2},
                   {IDC_VSYNCPOLARITY, 1},
                   {IDC_VCLKPOLARITY, 0}};

// Code-stream check boxes and their bits in byte 15 (bits 0-2 are the format).
constexpr struct {
  int id;
  int bit;
} kStreamFlags[] = {
    {IDC_SUPPRESSHEADER, 3}, {IDC_USEEPH, 4}, {IDC_USESOP, 5}, {IDC_USEPLT, 6}, {IDC_USEPPT, 7}};

// Only the digits are put in upper case; the prefix keeps its small x, the form FileLineValue
// tests for. 1024 becomes "0x400".
QString HexLine(DWORD value) {
  return "0x" + QString::number(value, 16).toUpper();
}

// The decimal part is signed and the bracket repeats the same 32 bits: 0xFFFFFFFF gives "-1
// [0xFFFFFFFF]". MultiLayerValue reads only the decimal part back.
QString MultiLayerLine(DWORD value) {
  return QString::number(static_cast<int>(value)) + " [" + HexLine(value) + "]";
}

// A multi-layer line's value: the text before the first "[" as a signed decimal number.
DWORD MultiLayerValue(const QString& line) {
  // A line without a bracket is taken whole. The cast turns a negative number back into its 32-bit
  // pattern, so -1 becomes 0xFFFFFFFF.
  return static_cast<DWORD>(zentrox::ReadDecimal(line.section('[', 0, 0)));
}

// One value of a loaded text file: "0x" hexadecimal or decimal.
DWORD FileLineValue(const QString& line) {
  // The size is tested first because a shorter line has no second character. "0x1F" and "31" both
  // give 31.
  if (line.size() >= 2 && line[1] == 'x') return zentrox::ReadHexAfterPrefix(line);
  return static_cast<DWORD>(zentrox::ReadDecimal(line));
}

}  // namespace

// The record is copied into m_parms, so edits reach the caller only if it reads that member after
// the dialog closes.
CEncoderParmsDlg::CEncoderParmsDlg(const tZtcKelEncoderType2Parms& parms, QWidget* parent)
    : CDialog(IDD_ENCODERPARMS, parent), m_parms(parms) {
  setWindowTitle("Encoder Parameters");
}

// Adding entries to an empty combo box selects the first one, so the selection is cleared again;
// OnInitDialog sets the real one.
DropDownCombo* CEncoderParmsDlg::AddCombo(int id, const QStringList& entries) {
  auto* combo = AddControl<DropDownCombo>(id, nullptr);
  combo->addItems(entries);
  combo->setCurrentIndex(-1);
  return combo;
}

QCheckBox* CEncoderParmsDlg::AddCheck(int id, const char* text) {
  return AddControl<QCheckBox>(id, nullptr, text);
}

// Rows need no selection, since editing goes by the double-clicked item that the signal hands
// over.
QListWidget* CEncoderParmsDlg::AddList(int id) {
  auto* list = AddControl<QListWidget>(id, nullptr);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  return list;
}

// Creates all controls before making the connections at the end, which look the lists up by id. In
// each combo box the position of an entry is the code OnInitDialog selects and OnOK stores, so
// entries must not be reordered or inserted in between.
void CEncoderParmsDlg::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  layout->addLayout(columns);

  auto* coding = new QFormLayout;
  QStringList modes;
  // Goes through the codes in order, so that index 8 is mode 8, "Deinterlaced NTSC".
  for (unsigned mode = 0; mode < kVideoModeCount; ++mode) modes << VideoModeText(mode);
  coding->addRow("Video Mode", AddCombo(IDC_VIDEOMODE, modes));
  coding->addRow("Precision", AddCombo(IDC_PRECISION, {"8-bit", "10-bit", "12-bit"}));
  QStringList levels;
  // The texts start at 1 but the indexes at 0, hence the -1 in OnInitDialog and the +1 in OnOK.
  for (int n = 1; n <= 6; ++n) levels << QString("%1 Transform Levels").arg(n);
  coding->addRow("Transform", AddCombo(IDC_TRANSFORMLEVELS, levels));
  coding->addRow("Chroma/Luma",
                 AddCombo(IDC_CHROMALUMAMODE, {"Bi C, Bi Y", "Uni C, Bi Y", "Bi C, Uni Y", "Uni C, Uni Y"}));
  coding->addRow("Code Block", AddCombo(IDC_CODEBLOCKSIZE, {"32x32", "64x32", "64x64", "128x32"}));
  coding->addRow("Wavelet", AddCombo(IDC_WAVELETKERNEL, {"9/7 Irrev", "5/3 Rever", "5/3 Irrev"}));
  coding->addRow("Stall Parameter", AddControl<QLineEdit>(IDC_STALL, nullptr));
  coding->addRow("Attributes",
                 AddCombo(IDC_ATTRIBUTEOUTPUT,
                          {"No Attributes Out", "JP2000 Attr Out", "Log2 Convex Hull",
                           "Log2 Convex Hull w/Adj", "ZTC740 Out to ATTR", "ZTC740 Out + packet to ATTR"}));
  coding->addRow("Progression", AddCombo(IDC_PROGRESSIONORDER, {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"}));
  coding->addRow("Quantization", AddControl<QLineEdit>(IDC_QUANTIZATION, nullptr));
  columns->addLayout(coding);

  auto* middle = new QVBoxLayout;
  auto* rate = new QGroupBox("Rate Control", this);
  auto* rateLayout = new QFormLayout(rate);
  rateLayout->addRow("Mode", AddCombo(IDC_RATEMODE, {"No Truncation", "Target Size", "Target Quality",
                                                     "ML Size", "ML Quality"}));
  rateLayout->addRow("Target", AddControl<QLineEdit>(IDC_RATETARGET, nullptr));
  rateLayout->addRow("Layers", AddList(IDC_MULTILAYERLIST));
  middle->addWidget(rate);
  auto* pixel = new QGroupBox("Pixel IF Config", this);
  auto* pixelLayout = new QVBoxLayout(pixel);
  pixelLayout->addWidget(AddCheck(IDC_USEHVF, "Use HVF"));
  pixelLayout->addWidget(AddCheck(IDC_FIELDPOLARITY, "Field Polarity Positive"));
  pixelLayout->addWidget(AddCheck(IDC_HSYNCPOLARITY, "HSync Polarity Positive"));
  pixelLayout->addWidget(AddCheck(IDC_VSYNCPOLARITY, "VSync Polarity Positive"));
  pixelLayout->addWidget(AddCheck(IDC_VCLKPOLARITY, "VClk Polarity Positive"));
  middle->addWidget(pixel);
  auto* stream = new QGroupBox("Code Stream Format", this);
  auto* streamLayout = new QVBoxLayout(stream);
  streamLayout->addWidget(AddCombo(IDC_STREAMFORMAT, {"ZTC740 Raw", "J2C", "JP2"}));
  streamLayout->addWidget(AddCheck(IDC_SUPPRESSHEADER, "Suppress NRW Header"));
  streamLayout->addWidget(AddCheck(IDC_USEEPH, "Use EPH"));
  streamLayout->addWidget(AddCheck(IDC_USESOP, "Use SOP"));
  streamLayout->addWidget(AddCheck(IDC_USEPLT, "Use PLT"));
  streamLayout->addWidget(AddCheck(IDC_USEPPT, "Use PPT"));
  middle->addWidget(stream);
  columns->addLayout(middle);

  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel("Step Sizes", this), 0, 0);
  lists->addWidget(AddList(IDC_STEPSIZELIST), 1, 0);
  auto* loadRow = new QHBoxLayout;
  loadRow->addWidget(AddCheck(IDC_LOADSS, "Load SS"));
  loadRow->addWidget(AddControl<QPushButton>(IDC_BROWSESTEPSIZES, nullptr, "Browse"));
  lists->addLayout(loadRow, 2, 0);
  auto* weighting = new QGroupBox("Visual Weighting", this);
  auto* weightingLayout = new QGridLayout(weighting);
  weightingLayout->addWidget(AddCombo(IDC_VISUALWEIGHTING, {"No Weighting", "Load Custom", "Load ISO VW"}), 0,
                             0, 1, 3);
  // Each row ties a label to its list and its Browse button and fills one column of the group.
  const struct {
    const char* label;
    int list;
    int browse;
  } weightLists[] = {{"Y Visual Weighting", IDC_YWEIGHTLIST, IDC_BROWSEYWEIGHTS},
                     {"Cb Visual Weighting", IDC_CBWEIGHTLIST, IDC_BROWSECBWEIGHTS},
                     {"Cr Visual Weighting", IDC_CRWEIGHTLIST, IDC_BROWSECRWEIGHTS}};
  for (int column = 0; column < 3; ++column) {
    weightingLayout->addWidget(new QLabel(weightLists[column].label, weighting), 1, column);
    weightingLayout->addWidget(AddList(weightLists[column].list), 2, column);
    weightingLayout->addWidget(AddControl<QPushButton>(weightLists[column].browse, nullptr, "Browse"), 3,
                               column);
  }
  lists->addWidget(weighting, 0, 1, 3, 1);
  columns->addLayout(lists);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = AddControl<QPushButton>(IDOK, nullptr, "OK");
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(AddControl<QPushButton>(IDCANCEL, nullptr, "Cancel"));
  layout->addLayout(buttons);

  // These four lists hold plain hexadecimal words and share one handler; the multi-layer list has
  // its own because its lines have another form.
  for (int id : {IDC_STEPSIZELIST, IDC_YWEIGHTLIST, IDC_CBWEIGHTLIST, IDC_CRWEIGHTLIST}) {
    QListWidget* list = GetDlgItemAs<QListWidget>(id);
    connect(list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnValueLineDoubleClick(item); });
  }
  connect(GetDlgItemAs<QListWidget>(IDC_MULTILAYERLIST), &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { OnMultiLayerDoubleClick(item); });
  OnBnClicked(IDC_BROWSESTEPSIZES, [this] { LoadListFromFile(IDC_STEPSIZELIST); });
  OnBnClicked(IDC_BROWSEYWEIGHTS, [this] { LoadListFromFile(IDC_YWEIGHTLIST); });
  OnBnClicked(IDC_BROWSECBWEIGHTS, [this] { LoadListFromFile(IDC_CBWEIGHTLIST); });
  OnBnClicked(IDC_BROWSECRWEIGHTS, [this] { LoadListFromFile(IDC_CRWEIGHTLIST); });
}

// Covers just the three number fields. UpdateData(FALSE) moves the members into the controls and
// UpdateData(TRUE) moves them back; the other controls are read and set directly.
void CEncoderParmsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_QUANTIZATION, m_nQuantization);
  DDX_Text(pDX, IDC_STALL, m_nStall);
  DDX_Text(pDX, IDC_RATETARGET, m_nRateTarget);
}

BOOL CEncoderParmsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const tZtcKelEncoderType2Parms& p = m_parms;
  // Pairs each combo box with the index its field stands for. The subtraction is done as int, so a
  // transformLevels of 0 gives -1, no selection, while 5 gives index 4.
  const struct {
    int id;
    int index;
  } selections[] = {
      {IDC_VIDEOMODE, p.videoMode},
      {IDC_PRECISION, p.precision},
      {IDC_TRANSFORMLEVELS, p.transformLevels - 1},
      {IDC_CHROMALUMAMODE, p.chromaLumaMode},
      {IDC_CODEBLOCKSIZE, p.codeBlockSize},
      {IDC_WAVELETKERNEL, p.waveletKernel},
      {IDC_ATTRIBUTEOUTPUT, p.attributeOutput},
      {IDC_RATEMODE, RateMode(p)},
      {IDC_PROGRESSIONORDER, p.progressionOrder},
      {IDC_STREAMFORMAT, p.codeStreamFormat & STREAMFORMAT_MASK},
      {IDC_VISUALWEIGHTING, p.visualWeightingMode},
  };
  for (const auto& selection : selections) {
    auto* combo = GetDlgItemAs<QComboBox>(selection.id);
    // A code past the last entry, such as precision 3 with three entries, shows as no selection.
    combo->setCurrentIndex(selection.index < combo->count() ? selection.index : -1);
  }
  for (const auto& flag : kPixelFlags) {
    GetDlgItemAs<QCheckBox>(flag.id)->setChecked(p.pixelInterfaceFlags & (1 << flag.bit));
  }
  for (const auto& flag : kStreamFlags) {
    GetDlgItemAs<QCheckBox>(flag.id)->setChecked(p.codeStreamFormat & (1 << flag.bit));
  }
  FillList(IDC_STEPSIZELIST, p.stepSizes);
  FillList(IDC_YWEIGHTLIST, p.yWeights);
  FillList(IDC_CBWEIGHTLIST, p.cbWeights);
  FillList(IDC_CRWEIGHTLIST, p.crWeights);
  auto* layers = GetDlgItemAs<QListWidget>(IDC_MULTILAYERLIST);
  layers->clear();
  for (DWORD value : p.multiLayerRates) layers->addItem(MultiLayerLine(value));
  // Done once the rows exist, as their length varies from "0 [0x0]" to "-2147483648 [0x80000000]".
  ztc::ui::FitWidthToRows(layers);
  GetDlgItemAs<QCheckBox>(IDC_LOADSS)->setChecked(p.loadStepSizes != 0);
  // The members must be set before UpdateData(FALSE), or the fields would show their initial
  // zeros.
  m_nQuantization = p.quantization;
  m_nStall = p.stallParameter;
  m_nRateTarget = RateTarget(p);
  UpdateData(FALSE);
  return TRUE;
}

// Clears first, so that row i stands for values[i], the pairing ReadList relies on.
void CEncoderParmsDlg::FillList(int id, const WORD* values) {
  auto* list = GetDlgItemAs<QListWidget>(id);
  list->clear();
  for (int i = 0; i < kValueLines; ++i) list->addItem(HexLine(values[i]));
}

// Words without a row keep their value. The cast keeps the low 16 bits of what the line says.
void CEncoderParmsDlg::ReadList(int id, WORD* values) {
  auto* list = GetDlgItemAs<QListWidget>(id);
  for (int i = 0; i < kValueLines && i < list->count(); ++i) {
    values[i] = static_cast<WORD>(zentrox::ReadHexAfterPrefix(list->item(i)->text()));
  }
}

// Callers get the entry's code; the cast turns the index -1 into 255.
BYTE CEncoderParmsDlg::Selected(int comboId) const {
  return static_cast<BYTE>(GetDlgItemAs<QComboBox>(comboId)->currentIndex());  // none: 255
}

bool CEncoderParmsDlg::Checked(int id) const {
  return GetDlgItemAs<QCheckBox>(id)->isChecked();
}

// When a number field fails its exchange, the dialog stays open and m_parms is untouched.
// Otherwise the record is filled from the controls, and the base class closes the dialog last.
void CEncoderParmsDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  tZtcKelEncoderType2Parms& p = m_parms;
  // Packs mode and target into one word, the reverse of RateMode and RateTarget in OnInitDialog.
  p.rateWord = MakeRateWord(Selected(IDC_RATEMODE), m_nRateTarget);
  ReadList(IDC_STEPSIZELIST, p.stepSizes);
  ReadList(IDC_YWEIGHTLIST, p.yWeights);
  ReadList(IDC_CBWEIGHTLIST, p.cbWeights);
  ReadList(IDC_CRWEIGHTLIST, p.crWeights);
  // The format takes the low bits and the check boxes are added above it: J2C (index 1) with Use
  // SOP (bit 5) gives 0x21.
  BYTE format = static_cast<BYTE>(Selected(IDC_STREAMFORMAT) & STREAMFORMAT_MASK);
  for (const auto& flag : kStreamFlags) {
    if (Checked(flag.id)) format |= static_cast<BYTE>(1 << flag.bit);
  }
  p.codeStreamFormat = format;
  p.attributeOutput = Selected(IDC_ATTRIBUTEOUTPUT);
  p.visualWeightingMode = Selected(IDC_VISUALWEIGHTING);
  p.codeBlockSize = Selected(IDC_CODEBLOCKSIZE);
  p.progressionOrder = Selected(IDC_PROGRESSIONORDER);
  p.chromaLumaMode = Selected(IDC_CHROMALUMAMODE);
  p.videoMode = Selected(IDC_VIDEOMODE);
  p.precision = Selected(IDC_PRECISION);
  p.waveletKernel = Selected(IDC_WAVELETKERNEL);
  // The sum is an int cut to a byte: index 4 stores 5 levels, and no selection gives 255 + 1 =
  // 256, stored as 0, which OnInitDialog shows as no selection again.
  p.transformLevels = static_cast<BYTE>(Selected(IDC_TRANSFORMLEVELS) + 1);
  p.loadStepSizes = Checked(IDC_LOADSS) ? 1 : 0;
  p.stallParameter = m_nStall;
  p.quantization = m_nQuantization;
  auto* layers = GetDlgItemAs<QListWidget>(IDC_MULTILAYERLIST);
  for (int i = 0; i < kMultiLayerLines && i < layers->count(); ++i) {
    p.multiLayerRates[i] = MultiLayerValue(layers->item(i)->text());
  }
  // Built up from zero, so bits without a check box (4, 5 and 7) are stored as 0. Use HVF with
  // VClk positive gives 0x41.
  BYTE pixel = 0;
  for (const auto& flag : kPixelFlags) {
    if (Checked(flag.id)) pixel |= static_cast<BYTE>(1 << flag.bit);
  }
  p.pixelInterfaceFlags = pixel;
  CDialog::OnOK();
}

// Serves the step size and weighting lists. The line's text is the only store of the new value
// until OnOK; cancelling the editor leaves it alone.
void CEncoderParmsDlg::OnValueLineDoubleClick(QListWidgetItem* item) {
  if (!item) return;
  CItemEditorDlg editor(this);
  editor.m_nValue = zentrox::ReadHexAfterPrefix(item->text());
  if (editor.DoModal() != IDOK) return;
  item->setText(HexLine(editor.m_nValue));
}

void CEncoderParmsDlg::OnMultiLayerDoubleClick(QListWidgetItem* item) {
  if (!item) return;
  CItemEditorDlg editor(this);
  editor.m_nValue = MultiLayerValue(item->text());
  if (editor.DoModal() != IDOK) return;
  item->setText(MultiLayerLine(editor.m_nValue));
  // The new text may be longer or shorter than the old one.
  ztc::ui::FitWidthToRows(item->listWidget());
}

// Overwrites the list line by line from the top. A file with fewer lines leaves the remaining rows
// as they were, and anything after the 19th line is ignored.
void CEncoderParmsDlg::LoadListFromFile(int listId) {
  CFileDialog dialog(TRUE, "txt", QString(), OFN_HIDEREADONLY, "Text Files (*.txt)|*.txt||", this);
  if (dialog.DoModal() != IDOK) return;
  std::FILE* file = ztc::files::OpenFile(dialog.GetPathName().toUtf8().constData(), "rb");
  if (!file) return;  // the list stays as it was
  auto* list = GetDlgItemAs<QListWidget>(listId);
  std::string line;
  int index = 0;
  // Ends one file line: stores it in the row of the same number and empties the buffer for the
  // next. The file is opened in binary mode, so a carriage return before the line end may still be
  // there and is dropped. Decimal input is shown in hexadecimal: "20" becomes "0x14".
  auto take = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (index < list->count()) list->item(index)->setText(HexLine(FileLineValue(QString::fromUtf8(line))));
    ++index;
    line.clear();
  };
  // The index is tested before reading, so nothing is read after the last line needed. The
  // character is held as an int to keep EOF apart from a byte of 0xFF.
  for (int c; index < kValueLines && (c = std::fgetc(file)) != EOF;) {
    if (c == '\n') {
      take();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (index < kValueLines && !line.empty()) take();  // a last line without its line end
  std::fclose(file);
}

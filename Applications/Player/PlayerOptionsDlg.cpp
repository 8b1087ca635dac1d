/*
 * Edits the board options held in the dialog's public members. BuildControls has to create the
 * widgets first, because OnInitDialog and OnOK find them by id; OnInitDialog loads them from the
 * members and OnOK writes them back, so Cancel leaves the members alone. The rate is stored in
 * bytes per field or frame but shown in megabits per second, so converting it depends on the video
 * format.
 */
#include "Applications/Player/PlayerOptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Applications/Player/RateText.h"
#include "Applications/Player/Resource.h"

namespace {

// Bytes of one field or frame per megabit per second: 1/400 PAL fields, 1/200 PAL frames, 1/480 NTSC
// fields, 1/240 NTSC frames.
float BytesPerMegabit(bool pal, bool frames) {
  // Each factor is 1 / (8 bits x pictures per second): 50 PAL fields give 1/400 = 0.0025.
  if (pal) return frames ? 0.005f : 0.0025f;
  return frames ? 0.004166667f : 0.0020833334f;
}

}  // namespace

CPlayerOptionsDlg::CPlayerOptionsDlg(QWidget* parent) : CDialog(IDD_OPTIONS, parent) {
  setObjectName("CPlayerOptionsDlg");
  setWindowTitle("ZTC740 Options");
}

void CPlayerOptionsDlg::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* connectors = new QGroupBox("NTSC / PAL Connector Options", this);
  auto* grid = new QGridLayout(connectors);
  grid->addWidget(new QLabel("Input", connectors), 0, 0);
  grid->addWidget(AddControl<QComboBox>(IDC_INPUT, connectors), 0, 1);
  grid->addWidget(new QLabel("Output", connectors), 1, 0);
  grid->addWidget(AddControl<QComboBox>(IDC_OUTPUT, connectors), 1, 1);
  layout->addWidget(connectors);
  layout->addWidget(new QLabel("Starting Rate Control (in Mb/s)", this));
  layout->addWidget(AddControl<QLineEdit>(IDC_RATE_MBPS, nullptr));
  layout->addWidget(AddControl<QRadioButton>(IDC_NTSC, nullptr, "NTSC"));
  layout->addWidget(AddControl<QRadioButton>(IDC_PAL, nullptr, "PAL"));
  layout->addWidget(AddControl<QCheckBox>(IDC_DEINTERLACE, nullptr, "Deinterlace"));
  auto* vClock = AddControl<QCheckBox>(IDC_VCLOCK_POSITIVE, nullptr, "V-Clock Positive");
  // The box is never shown; it only carries vClockPositive from OnInitDialog to OnOK unchanged.
  vClock->setVisible(false);
  vClock->setEnabled(false);
  layout->addWidget(vClock);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AddControl<QPushButton>(IDOK, nullptr, "OK"));
  buttons->addWidget(AddControl<QPushButton>(IDCANCEL, nullptr, "Cancel"));
  layout->addLayout(buttons);
  OnBnClicked(IDC_NTSC, [this] { GetDlgItem(IDC_DEINTERLACE)->setEnabled(true); });
  OnBnClicked(IDC_PAL, [this] { GetDlgItem(IDC_DEINTERLACE)->setEnabled(false); });
}

BOOL CPlayerOptionsDlg::OnInitDialog() {
  auto* input = GetDlgItemAs<QComboBox>(IDC_INPUT);
  // The position in the list is the stored connector number, so 1 is "CVBS on AIN1"; reordering
  // the entries would change what saved values mean.
  input->addItems({"SVHS", "CVBS on AIN1", "CVBS on AIN3", "CVBS on AIN6"});
  input->setCurrentIndex(inputConnector);
  auto* output = GetDlgItemAs<QComboBox>(IDC_OUTPUT);
  output->addItems({"SVHS", "CVBS on DAC A", "CVBS on DAC D"});
  output->setCurrentIndex(outputConnector);

  auto* deinterlace = GetDlgItemAs<QCheckBox>(IDC_DEINTERLACE);
  const bool pal = videoFormat & 1;
  GetDlgItemAs<QRadioButton>(pal ? IDC_PAL : IDC_NTSC)->setChecked(true);
  deinterlace->setEnabled(!pal);
  deinterlace->setChecked((videoFormat & 8) != 0);
  // Truncated: 40000 bytes of NTSC fields show as 18, which would convert back to 39321.
  rateMbps_ = static_cast<float>(WholeMegabits(rateControlSize, videoFormat));
  openingMbps_ = rateMbps_;
  openingFactor_ = BytesPerMegabit(pal, (videoFormat & 8) != 0);
  // rateMbps_ must be set by now, since the base class's initial data exchange fills the edit from
  // it.
  CDialog::OnInitDialog();
  GetDlgItemAs<QCheckBox>(IDC_VCLOCK_POSITIVE)->setChecked(vClockPositive);
  return TRUE;
}

void CPlayerOptionsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_RATE_MBPS, rateMbps_);
}

void CPlayerOptionsDlg::OnOK() {
  inputConnector = GetDlgItemAs<QComboBox>(IDC_INPUT)->currentIndex();
  outputConnector = GetDlgItemAs<QComboBox>(IDC_OUTPUT)->currentIndex();
  UpdateData(TRUE);  // a refused number has been prompted for; the value shown at the start stays
  const bool ntsc = GetDlgItemAs<QRadioButton>(IDC_NTSC)->isChecked();
  auto* deinterlace = GetDlgItemAs<QCheckBox>(IDC_DEINTERLACE);
  const bool checked = deinterlace->isChecked();
  // Rebuilt from zero, so no other bits of the old value survive.
  videoFormat = ntsc ? 0 : 1;
  const float factor = BytesPerMegabit(!ntsc, checked);
  // The edit shows whole megabits: the stored rate stays when neither the number nor the factor changed,
  // so that OK without a change does not round the rate down.
  if (rateMbps_ != openingMbps_ || factor != openingFactor_) {
    // The same number means other bytes under another factor: 15 Mb/s is 32768 bytes per NTSC
    // field but 39321 per PAL field.
    const float bytes = rateMbps_ * 1048576.0f * factor;
    // Limited before the cast, because converting a float outside the ULONG range is undefined in
    // C++.
    rateControlSize = bytes <= 0 ? 0 : bytes >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<ULONG>(bytes);
  }
  // PAL disables the box without clearing its tick, so the enabled state decides too.
  if (checked && deinterlace->isEnabled()) videoFormat |= 8;
  vClockPositive = GetDlgItemAs<QCheckBox>(IDC_VCLOCK_POSITIVE)->isChecked();
  EndDialog(IDOK);
}

/*
 * Edits a bit rate and a ratio that live in two public members, which the caller fills before the
 * dialog opens and reads after OK. The data exchange ties each member to its field in both
 * directions, so there are no handlers for the fields.
 */
#include "Libraries/Zentrox/RateCtrlDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Libraries/Zentrox/Resource.h"

CRateCtrlDlg::CRateCtrlDlg(QWidget* parent) : CDialog(IDD_RATECTRL, parent) {
  setWindowTitle("Set Target Bit Rate");
}

void CRateCtrlDlg::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Bit Rate (Mb/s)", this), 0, 0);
  grid->addWidget(AddControl<QLineEdit>(IDC_BITRATE, nullptr), 0, 1);
  grid->addWidget(new QLabel("Luma:Chroma Ratio", this), 1, 0);
  grid->addWidget(AddControl<QLineEdit>(IDC_LUMACHROMARATIO, nullptr), 1, 1);
  // The field holds just the luma part as a whole number; 4 means 4 : 1.
  grid->addWidget(new QLabel(": 1", this), 1, 2);
  layout->addLayout(grid);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = AddControl<QPushButton>(IDOK, buttons, "OK");
  ok->setDefault(true);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(AddControl<QPushButton>(IDCANCEL, buttons, "Cancel"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
}

void CRateCtrlDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The member types steer the conversion: the bit rate may have a fraction, the ratio is an
  // unsigned integer.
  DDX_Text(pDX, IDC_BITRATE, m_dBitRate);
  DDX_Text(pDX, IDC_LUMACHROMARATIO, m_nRatio);
}

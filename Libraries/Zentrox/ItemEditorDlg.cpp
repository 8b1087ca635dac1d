/*
 * Parses the input field at each change into m_nValue and echoes the number in two read-only
 * fields. The caller sets m_nValue before opening the dialog; the input field itself starts empty,
 * so OK without typing keeps that number. Since m_nValue follows the typing at once, it is changed
 * even when the user cancels, and the caller has to check how the dialog ended.
 */
#include "Libraries/Zentrox/ItemEditorDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Libraries/Zentrox/NumberText.h"
#include "Libraries/Zentrox/Resource.h"

CItemEditorDlg::CItemEditorDlg(QWidget* parent) : CDialog(IDD_ITEMEDITOR, parent) {
  setWindowTitle("Change Value");
}

void CItemEditorDlg::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow("New Value", AddControl<QLineEdit>(IDC_ITEMINPUT, nullptr));
  auto* decimal = AddControl<QLineEdit>(IDC_ITEMDECIMAL, nullptr);
  auto* hex = AddControl<QLineEdit>(IDC_ITEMHEX, nullptr);
  decimal->setReadOnly(true);
  hex->setReadOnly(true);
  form->addRow("Decimal", decimal);
  form->addRow("Hexadecimal", hex);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = AddControl<QPushButton>(IDOK, buttons, "OK");
  ok->setDefault(true);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(AddControl<QPushButton>(IDCANCEL, buttons, "Cancel"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  OnEnChange(IDC_ITEMINPUT, [this] { OnChangeInput(); });
}

void CItemEditorDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ITEMINPUT, m_input);
  DDX_Control(pDX, IDC_ITEMDECIMAL, m_decimal);
  DDX_Control(pDX, IDC_ITEMHEX, m_hex);
}

BOOL CItemEditorDlg::OnInitDialog() {
  // The control pointers start as null, so the base call has to precede their first use.
  CDialog::OnInitDialog();
  m_input->setFocus();
  ShowValue();
  return FALSE;  // the focus is set
}

// Only a lower-case "0x" selects hexadecimal; other text is read as decimal, and an emptied field
// gives 0.
void CItemEditorDlg::OnChangeInput() {
  const QString text = m_input->text();
  if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
    m_nValue = zentrox::ReadHexAfterPrefix(text);
  } else {
    m_nValue = static_cast<DWORD>(zentrox::ReadDecimal(text));
  }
  ShowValue();
}

void CItemEditorDlg::ShowValue() {
  // The decimal form is signed and the hexadecimal one is not: 0xFFFFFFFF shows as -1 and
  // 0xFFFFFFFF.
  m_decimal->setText(QString::number(static_cast<int>(m_nValue)));
  m_hex->setText("0x" + QString::number(m_nValue, 16).toUpper());
}

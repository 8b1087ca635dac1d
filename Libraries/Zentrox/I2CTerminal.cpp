/*
 * Turns the typed device, register and data fields into single-register transfers on the board's
 * I2C bus and logs the outcome. Both button handlers first pull the fields into the string
 * members, then parse them into one shared access record and pass that to the board control object
 * made in the constructor. The log repeats the fields as typed, so only the byte that was read
 * back appears in a normalised form.
 */
#include "Libraries/Zentrox/I2CTerminal.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "Libraries/Zentrox/NumberText.h"
#include "Libraries/Zentrox/Resource.h"

CI2CTerminal::CI2CTerminal(eFilterType type, IBaseFilter* filter, QWidget* parent)
    : CDialog(IDD_I2CTERMINAL, parent), m_type(type) {
  setWindowTitle("I2C Terminal");
  // Only the capture and render filters reach the bus.
  const bool hasBus = type == FILTERTYPE_CAPTURE || type == FILTERTYPE_RENDER;
  // With a null filter the object still exists, so the handlers can ask HasI2C without testing the
  // pointer first.
  m_board = std::make_unique<zentrox::BoardControl>(type, hasBus ? filter : nullptr);
}

CI2CTerminal::~CI2CTerminal() = default;

// An x as the second character selects hexadecimal. "0x5" has a single digit and gives 5, "0x88"
// gives 8 * 16 + 8 = 136, and characters after the fourth are ignored. A bare "0x" gives 0 because
// missing digits count as 0.
BYTE CI2CTerminal::ParseByte(const QString& typed) {
  if (typed.size() >= 2 && (typed[1] == 'x' || typed[1] == 'X')) {
    const QString text = typed.toUpper();
    auto digit = [&text](qsizetype i) { return i < text.size() ? zentrox::HexDigitValue(text[i]) : 0; };
    if (text.size() == 3) return static_cast<BYTE>(digit(2));
    return static_cast<BYTE>(digit(2) * 16 + digit(3));
  }
  if (typed.size() > 3) return 0;
  // Three digits can exceed a byte, and the cast then keeps the low 8 bits: "300" becomes 300 -
  // 256 = 44.
  return static_cast<BYTE>(zentrox::ReadDecimal(typed));
}

void CI2CTerminal::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  m_log = AddControl<QListWidget>(IDC_I2CLOG, nullptr);
  layout->addWidget(m_log);
  auto* form = new QFormLayout;
  form->addRow("Device Address", AddControl<QLineEdit>(IDC_I2CDEVICE, nullptr));
  form->addRow("Register", AddControl<QLineEdit>(IDC_I2CREGISTER, nullptr));
  form->addRow("Data", AddControl<QLineEdit>(IDC_I2CDATA, nullptr));
  layout->addLayout(form);
  auto* row = new QHBoxLayout;
  auto* read = AddControl<QPushButton>(IDC_I2CREAD, nullptr, "Read");
  read->setDefault(true);
  row->addWidget(read);
  row->addWidget(AddControl<QPushButton>(IDC_I2CWRITE, nullptr, "Write"));
  row->addStretch();
  row->addWidget(AddControl<QPushButton>(IDOK, nullptr, "OK"));
  layout->addLayout(row);
  OnBnClicked(IDC_I2CREAD, [this] { OnRead(); });
  OnBnClicked(IDC_I2CWRITE, [this] { OnWrite(); });
}

void CI2CTerminal::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_I2CLOG, m_log);
  DDX_Text(pDX, IDC_I2CDEVICE, m_device);
  DDX_Text(pDX, IDC_I2CREGISTER, m_register);
  DDX_Text(pDX, IDC_I2CDATA, m_data);
}

void CI2CTerminal::OnRead() {
  // Has to come first: it copies the controls into the strings parsed below.
  UpdateData(TRUE);
  m_access.deviceAddress = ParseByte(m_device);
  m_access.registerIndex = ParseByte(m_register);
  m_access.data = 0xFF;
  m_access.mode = 0xFF;  // select device and register only
  bool read = false;
  if (m_board->HasI2C()) {
    // A read takes two calls on the same record: SetI2C passes the device and register, then
    // GetI2C fills in the data. The log line depends on the second result.
    m_board->SetI2C(&m_access);
    read = SUCCEEDED(m_board->GetI2C(&m_access));
  }
  if (read) {
    // The three-argument form of arg replaces all markers in one pass, so a "%2" typed into a
    // field is logged as it stands. The byte is padded to two digits, 10 showing as "0A".
    m_log->addItem(
        QStringLiteral("READ(%1): Addr %2 Data 0x%3")
            .arg(m_device, m_register, QString::number(m_access.data, 16).toUpper().rightJustified(2, '0')));
  } else {
    m_log->addItem(QStringLiteral("READ(%1): Addr %2 FAILED!").arg(m_device, m_register));
  }
}

void CI2CTerminal::OnWrite() {
  UpdateData(TRUE);
  m_access.deviceAddress = ParseByte(m_device);
  m_access.registerIndex = ParseByte(m_register);
  m_access.data = ParseByte(m_data);
  m_access.mode = 0;  // write now
  // Without a bus the second operand is not evaluated, and the attempt is logged as failed.
  const bool written = m_board->HasI2C() && SUCCEEDED(m_board->SetI2C(&m_access));
  QString line = QStringLiteral("WRITE (%1): Addr %2 Data %3").arg(m_device, m_register, m_data);
  if (!written) line += " FAILED!";
  m_log->addItem(line);
}

/*
 * Asks for an address and keeps a history of them in the registry, under values named "0", "1",
 * "2" and so on. Opening the dialog reads the values in order until one is not a valid entry, and
 * confirming walks the same sequence to find the address or the first free number. Both walks
 * share ReadEntry, so they agree on where the history ends.
 */
#include "Applications/Player/UrlEntryDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "Applications/Player/PlayerSettings.h"
#include "Applications/Player/Resource.h"
#include "Platform/Registry/RegKey.h"
#include "Platform/Registry/Registry.h"

namespace {

constexpr ULONG kMaxAddressBytes = 4095;

// Create also makes the key when it is missing, so a first run sees an empty history.
bool OpenHistory(CRegKey& key) {
  return key.Create(HKEY_CURRENT_USER, (QString(kPlayerKeyPath) + "\\ProfileMRU").toUtf8().constData(),
                    nullptr, REG_OPTION_NON_VOLATILE,
                    KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) == ERROR_SUCCESS;
}

// Value "n" when it counts: a string ending in its zero, at most 4095 bytes with the zero.
std::optional<QByteArray> ReadEntry(CRegKey& key, int n) {
  char buffer[kMaxAddressBytes];
  DWORD type = REG_NONE;
  ULONG bytes = sizeof buffer;
  const QByteArray name = QByteArray::number(n);
  if (key.QueryValue(name.constData(), &type, buffer, &bytes) != ERROR_SUCCESS) return std::nullopt;
  // The zero-length test must come before the last byte is read, or the index would fall in front
  // of the buffer.
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || bytes == 0 || bytes > sizeof buffer ||
      buffer[bytes - 1] != 0) {
    return std::nullopt;
  }
  return QByteArray(buffer);
}

}  // namespace

CUrlEntryDialog::CUrlEntryDialog(QWidget* parent) : CDialog(IDD_URL_ENTRY, parent) {
  setObjectName("CUrlEntryDialog");
  setWindowTitle("Enter url:");
}

void CUrlEntryDialog::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Url:", this));
  auto* box = AddControl<QComboBox>(IDC_URL, nullptr);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  layout->addWidget(box);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AddControl<QPushButton>(IDOK, nullptr, "OK"));
  buttons->addWidget(AddControl<QPushButton>(IDCANCEL, nullptr, "Cancel"));
  layout->addLayout(buttons);
  // Connected after the OK button exists, because UpdateOk looks it up.
  QObject::connect(box, &QComboBox::editTextChanged, this, [this] { UpdateOk(); });
}

void CUrlEntryDialog::UpdateOk() {
  GetDlgItem(IDOK)->setEnabled(!GetDlgItemAs<QComboBox>(IDC_URL)->currentText().isEmpty());
}

BOOL CUrlEntryDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* box = GetDlgItemAs<QComboBox>(IDC_URL);
  CRegKey key;
  if (OpenHistory(key)) {
    for (int n = 0;; ++n) {
      const auto entry = ReadEntry(key, n);
      if (!entry) break;
      // Each entry goes in at the top, so values 0, 1, 2 are listed as 2, 1, 0.
      box->insertItem(0, QString::fromLocal8Bit(*entry));
    }
  }
  if (box->count() > 0)
    box->setCurrentIndex(0);
  else
    box->setEditText(QString());
  UpdateOk();
  box->setFocus();
  // FALSE tells the framework that the focus has been set here and must stay on the box.
  return FALSE;
}

void CUrlEntryDialog::OnOK() {
  address_ = GetDlgItemAs<QComboBox>(IDC_URL)->currentText();
  const QByteArray wanted = address_.toLocal8Bit();
  CRegKey key;
  if (OpenHistory(key)) {
    for (int n = 0;; ++n) {
      const auto entry = ReadEntry(key, n);
      // An address already in the history keeps its number and is not stored twice.
      if (entry && *entry == wanted) break;
      if (!entry) {
        // The size counts the closing zero, which ReadEntry demands.
        key.SetValue(QByteArray::number(n).constData(), REG_SZ, wanted.constData(),
                     static_cast<ULONG>(wanted.size() + 1));
        break;
      }
    }
  }
  EndDialog(IDOK);
}

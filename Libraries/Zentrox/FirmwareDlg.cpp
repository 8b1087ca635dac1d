/*
 * Lets the user pick replacement encoder and decoder images and shows a version text for each.
 * Browsing only records a path and updates the text; files are changed when OK hands the recorded
 * paths to fw::Install. The Default buttons act differently: they call fw::Restore immediately, so
 * Cancel does not undo them. The handlers change the string members and then call
 * UpdateData(FALSE) to show them.
 */
#include "Libraries/Zentrox/FirmwareDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Libraries/Zentrox/FirmwareImages.h"
#include "Libraries/Zentrox/Resource.h"
#include "Platform/Ui/FileDialog.h"
#include "Platform/Ui/MessageBox.h"

namespace fw = zentrox::firmware;

CFirwareDlg::CFirwareDlg(QWidget* parent) : CDialog(IDD_FIRMWARE, parent) {
  setWindowTitle("Change Firmware");
}

void CFirwareDlg::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // One row per firmware kind, tying the version field to its Browse and Default buttons.
  const struct {
    const char* label;
    int edit;
    int browse;
    int restore;
  } rows[] = {{"Encode Version", IDC_ENCODEVERSION, IDC_BROWSEENCODER, IDC_ENCODERDEFAULT},
              {"Decode Version", IDC_DECODEVERSION, IDC_BROWSEDECODER, IDC_DECODERDEFAULT}};
  for (int row = 0; row < 2; ++row) {
    grid->addWidget(new QLabel(rows[row].label, this), row, 0);
    auto* edit = AddControl<QLineEdit>(rows[row].edit, nullptr);
    edit->setReadOnly(true);
    edit->setMinimumWidth(220);
    grid->addWidget(edit, row, 1);
    grid->addWidget(AddControl<QPushButton>(rows[row].browse, nullptr, "Browse"), row, 2);
    grid->addWidget(AddControl<QPushButton>(rows[row].restore, nullptr, "Default"), row, 3);
  }
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = AddControl<QPushButton>(IDOK, nullptr, "OK");
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(AddControl<QPushButton>(IDCANCEL, nullptr, "Cancel"));
  layout->addLayout(buttons);
  OnBnClicked(IDC_BROWSEENCODER, [this] { OnBrowseEncoder(); });
  OnBnClicked(IDC_BROWSEDECODER, [this] { OnBrowseDecoder(); });
  OnBnClicked(IDC_ENCODERDEFAULT, [this] { OnEncoderDefault(); });
  OnBnClicked(IDC_DECODERDEFAULT, [this] { OnDecoderDefault(); });
}

void CFirwareDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_ENCODEVERSION, m_encodeVersion);
  DDX_Text(pDX, IDC_DECODEVERSION, m_decodeVersion);
  DDX_Control(pDX, IDC_ENCODERDEFAULT, m_encoderDefault);
  DDX_Control(pDX, IDC_DECODERDEFAULT, m_decoderDefault);
}

void CFirwareDlg::ShowButton(QPushButton* button, bool shown) {
  button->setEnabled(shown);
  button->setVisible(shown);
}

// The base call comes first because it binds the button pointers that ShowButton uses. A Default
// button is shown only while its backup file exists.
BOOL CFirwareDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_folder = fw::Folder();
  m_combinedInstalled = fw::Exists(m_folder + fw::kCombinedEncoderImage);
  // A combined encoder image takes precedence over the plain one and gets a fixed name instead of
  // a version read from the file.
  m_encodeVersion =
      m_combinedInstalled ? QString("XA Encoder") : fw::ReadVersion(m_folder + fw::kEncoderImage);
  m_decodeVersion = fw::ReadVersion(m_folder + fw::kDecoderImage);
  ShowButton(m_encoderDefault, fw::Exists(m_folder + fw::kEncoderBackup));
  ShowButton(m_decoderDefault, fw::Exists(m_folder + fw::kDecoderBackup));
  UpdateData(FALSE);
  return TRUE;
}

void CFirwareDlg::OnBrowseEncoder() {
  CFileDialog dialog(TRUE, "kel", QString(), OFN_HIDEREADONLY,
                     "Kel Files (*.kel)|*.kel|Vrd Files (*.vrd)|*.vrd|", this);
  // The earlier choice is dropped before the file dialog opens, so after a cancel or a refused
  // file OK has no encoder image to install.
  m_encoderChoice.clear();
  if (dialog.DoModal() != IDOK) return;
  const QString path = dialog.GetPathName();
  // For "vrd" the extension decides and the content is not examined. Any other file must carry the
  // encoder mark that FirmwareKind looks for.
  if (dialog.GetFileExt() == "vrd") {
    m_encoderChoice = path;
    m_encodeVersion = "XA Encoder";
  } else if (fw::FirmwareKind(path) != fw::Kind::Encoder) {
    AfxMessageBox("That is not encode firmware!");
    return;
  } else {
    m_encoderChoice = path;
    m_encodeVersion = fw::ReadVersion(path);
  }
  UpdateData(FALSE);
}

// Follows the encoder's steps, but without a combined format: each file must be recognised as a
// decoder image before its path is recorded.
void CFirwareDlg::OnBrowseDecoder() {
  CFileDialog dialog(TRUE, "kel", QString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "Kel Files (*.kel)|*.kel||", this);
  m_decoderChoice.clear();
  if (dialog.DoModal() != IDOK) return;
  const QString path = dialog.GetPathName();
  if (fw::FirmwareKind(path) != fw::Kind::Decoder) {
    AfxMessageBox("That is not decode firmware!");
    return;
  }
  m_decoderChoice = path;
  m_decodeVersion = fw::ReadVersion(path);
  UpdateData(FALSE);
}

void CFirwareDlg::OnEncoderDefault() {
  // The combined image is passed along for deletion, because while it exists OnInitDialog reports
  // it in place of the plain encoder.
  if (!fw::Restore(m_folder + fw::kEncoderBackup, m_folder + fw::kEncoderImage,
                   m_folder + fw::kCombinedEncoderImage)) {
    return;  // the backup and the installed images stay as they were
  }
  m_encodeVersion = fw::ReadVersion(m_folder + fw::kEncoderImage);
  // A choice still pending from Browse would otherwise overwrite the restored image at OK.
  m_encoderChoice.clear();
  // Restore deletes the backup after copying it, so there is nothing left for this button to
  // restore.
  ShowButton(m_encoderDefault, false);
  UpdateData(FALSE);
}

void CFirwareDlg::OnDecoderDefault() {
  if (!fw::Restore(m_folder + fw::kDecoderBackup, m_folder + fw::kDecoderImage)) return;
  m_decodeVersion = fw::ReadVersion(m_folder + fw::kDecoderImage);
  m_decoderChoice.clear();
  ShowButton(m_decoderDefault, false);
  UpdateData(FALSE);
}

// Installs whatever choices are pending; an empty choice leaves that kind of firmware alone.
void CFirwareDlg::OnOK() {
  const QString encoderImage = m_folder + fw::kEncoderImage;
  if (!m_encoderChoice.isEmpty()) {
    if (m_combinedInstalled) {
      // No current image or backup path is given here, so the plain encoder image is not moved
      // aside.
      fw::Install(m_encoderChoice, m_folder + fw::kCombinedEncoderImage, QString(), QString());
    } else {
      // The target and the image to back up can differ. A path with ".vrd" goes to the combined
      // name while the plain encoder image is the one moved to the backup; "a.kel" replaces the
      // plain image itself.
      const QString target =
          m_encoderChoice.contains(".vrd") ? m_folder + fw::kCombinedEncoderImage : encoderImage;
      fw::Install(m_encoderChoice, target, encoderImage, m_folder + fw::kEncoderBackup);
    }
  }
  if (!m_decoderChoice.isEmpty()) {
    fw::Install(m_decoderChoice, m_folder + fw::kDecoderImage, m_folder + fw::kDecoderImage,
                m_folder + fw::kDecoderBackup);
  }
  EndDialog(IDOK);
}

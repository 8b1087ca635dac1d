#pragma once
// "Change Firmware": shows the versions of the firmware images the driver loads, installs other images in
// their place at OK (keeping one backup of each shipped image) and restores a backup at once.

#include "Platform/Ui/Dialog.h"

class QPushButton;

class CFirwareDlg : public CDialog {
 public:
  explicit CFirwareDlg(QWidget* parent = nullptr);

 protected:
  void BuildControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

 private:
  void OnBrowseEncoder();
  void OnBrowseDecoder();
  void OnEncoderDefault();
  void OnDecoderDefault();
  static void ShowButton(QPushButton* button, bool shown);

  QString m_encodeVersion;
  QString m_decodeVersion;
  QPushButton* m_encoderDefault = nullptr;
  QPushButton* m_decoderDefault = nullptr;
  QString m_folder;
  QString m_encoderChoice;
  QString m_decoderChoice;
  bool m_combinedInstalled = false;
};

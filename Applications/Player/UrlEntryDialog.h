#pragma once
// Dialog 132 "Enter url:": the sender's address, offered from the history of addresses entered before
// (newest first) and added to it when confirmed.

#include <QString>

#include "Platform/Ui/Dialog.h"

class CUrlEntryDialog : public CDialog {
 public:
  explicit CUrlEntryDialog(QWidget* parent = nullptr);
  const QString& GetAddress() const { return address_; }

 protected:
  void BuildControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  void UpdateOk();
  QString address_;
};

#pragma once
// "I2C Terminal": reads and writes single registers of the chips on a board's I2C bus through the capture
// or render filter's board control interface, logging every access.

#include <memory>

#include "Include/BoardRecords.h"
#include "Libraries/Zentrox/BoardControl.h"
#include "Platform/Ui/Dialog.h"

class QListWidget;

class CI2CTerminal : public CDialog {
 public:
  // Takes the interface of the filter type from the filter (nothing for the codec type, other values or a
  // null filter) and holds it until the dialog goes.
  CI2CTerminal(eFilterType type, IBaseFilter* filter, QWidget* parent = nullptr);
  ~CI2CTerminal() override;

  // Device, register and data fields: "0x" and one or two hexadecimal digits, or up to 3 decimal digits;
  // the low 8 bits count.
  static BYTE ParseByte(const QString& text);

 protected:
  void BuildControls() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void OnRead();
  void OnWrite();

  std::unique_ptr<zentrox::BoardControl> m_board;
  QListWidget* m_log = nullptr;
  QString m_device;
  QString m_register;
  QString m_data;
  eFilterType m_type;
  tI2CAccess m_access{};
};

#pragma once
// "ZTC740 Explorer": the host registers and a 64-word memory window of one codec chip, read and written
// through the board filter's board control interface; every edit is written at once. The window's base
// address of each chip is kept in the library's settings ("Base0", "Base1").

#include <memory>

#include "Include/BoardRecords.h"
#include "Libraries/Zentrox/BoardControl.h"
#include "Platform/Ui/Dialog.h"

class QListWidget;
class QListWidgetItem;
class QLineEdit;
class QPushButton;

class CZTC740ExplorerDlg : public CDialog {
 public:
  // Takes the interface of the filter type from the filter and holds it until the dialog goes. A null
  // filter, a failed query, a type outside 0 to 2 or a chip other than 0 and 1 leaves it not set up.
  CZTC740ExplorerDlg(eFilterType type, IBaseFilter* filter, int chip, QWidget* parent = nullptr);
  ~CZTC740ExplorerDlg() override;

  bool IsSetUp() const { return m_setUp; }

  static constexpr DWORD kDefaultBase = 0xFFFF0400;

 protected:
  void BuildControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void ReadBlock();
  void WriteBlock();
  void SaveBases();
  void Refresh();
  void OnRegisterDoubleClick(QListWidgetItem* item);
  void OnMemoryDoubleClick(QListWidgetItem* item);
  void OnUpdate();

  tChipRegisters& Chip() { return m_block.chip[m_chip]; }
  WORD* RegisterField(int line);
  QString RegisterLine(int line);
  QString MemoryLine(int index);

  std::unique_ptr<zentrox::BoardControl> m_board;
  eFilterType m_type;
  int m_chip;
  bool m_setUp = false;
  alignas(4) tChipRegisterBlock m_block{};  // aligned: its 16-bit fields are reached by pointer
  bool m_dirty = false;
  QListWidget* m_registers = nullptr;
  QLineEdit* m_baseAddress = nullptr;
  QPushButton* m_update = nullptr;
  QListWidget* m_memory = nullptr;
};

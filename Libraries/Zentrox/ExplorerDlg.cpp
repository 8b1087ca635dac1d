/*
 * Shows one chip's registers and memory words as list rows and lets the user edit them in place.
 * The rows are built from m_block, which BoardControl fills and sends back as a whole for both
 * chips. The base address must be in the block before it is read, so the saved bases are loaded
 * ahead of the first refresh. A double click changes one field of the block, marks it dirty and
 * writes it; Update moves the memory window and reads again.
 */
#include "Libraries/Zentrox/ExplorerDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "Libraries/Zentrox/ItemEditorDlg.h"
#include "Libraries/Zentrox/ModuleState.h"
#include "Libraries/Zentrox/NumberText.h"
#include "Libraries/Zentrox/Resource.h"
#include "Libraries/Zentrox/Zentrox.h"

namespace {

constexpr int kRegisterLines = 10;
constexpr int kMemoryLines = 64;

// Entry n labels the field that RegisterField(n) returns, so the two tables must keep the same
// order and length.
const char* const kRegisterFormats[kRegisterLines] = {
    "HW Revision:\t0x", "PLL High   :\t0x", "PLL Low    :\t0x", "Boot Mode  :\t0x", "Bus Mode   :\t0x",
    "Misc Mode  :\t0x", "Int Ena    :\t0x", "Int Flags  :\t0x", "SW Int Code:\t0x", "GPIO       :\t0x",
};

// The width is a minimum: 0x1F at width 4 gives "001F", while a longer number is not cut.
QString Hex(DWORD value, int width) {
  return QString::number(value, 16).toUpper().rightJustified(width, '0');
}

// The library's "Settings" key, created when missing.
LONG OpenSettings(CRegKey& key) {
  return key.Create(HKEY_CURRENT_USER, zentrox::SettingsKeyPath().toUtf8().constData(), nullptr,
                    REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE);
}

}  // namespace

// Any chip other than 1 becomes index 0, which keeps Chip() inside the two-entry array even for a
// bad argument.
CZTC740ExplorerDlg::CZTC740ExplorerDlg(eFilterType type, IBaseFilter* filter, int chip, QWidget* parent)
    : CDialog(IDD_EXPLORER, parent), m_type(type), m_chip(chip == 1 ? 1 : 0) {
  setWindowTitle("ZTC740 Explorer");
  // Tests the argument and not m_chip, which no longer shows a bad value: chip 5 has become index
  // 0 by now, but it gets a null filter here and the dialog counts as not set up.
  m_board = std::make_unique<zentrox::BoardControl>(type, (chip == 0 || chip == 1) ? filter : nullptr);
  m_setUp = m_board->HasInterface();
}

CZTC740ExplorerDlg::~CZTC740ExplorerDlg() = default;

void CZTC740ExplorerDlg::BuildControls() {
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Direct Registers", this));
  auto* registers = AddControl<QListWidget>(IDC_REGISTERLIST, nullptr);
  left->addWidget(registers);
  auto* baseRow = new QHBoxLayout;
  baseRow->addWidget(new QLabel("Base Address", this));
  baseRow->addWidget(AddControl<QLineEdit>(IDC_BASEADDRESS, nullptr));
  auto* update = AddControl<QPushButton>(IDC_UPDATE, nullptr, "Update");
  update->setDefault(true);
  baseRow->addWidget(update);
  left->addLayout(baseRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(AddControl<QPushButton>(IDOK, nullptr, "OK"));
  buttons->addWidget(AddControl<QPushButton>(IDCANCEL, nullptr, "Cancel"));
  left->addLayout(buttons);
  layout->addLayout(left);
  auto* group = new QGroupBox("Memory Viewer", this);
  auto* groupLayout = new QVBoxLayout(group);
  auto* memory = AddControl<QListWidget>(IDC_MEMORYLIST, group);
  memory->setMinimumWidth(260);
  groupLayout->addWidget(memory);
  layout->addWidget(group);
  for (QListWidget* list : {registers, memory}) list->setSelectionMode(QAbstractItemView::NoSelection);
  connect(registers, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { OnRegisterDoubleClick(item); });
  connect(memory, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { OnMemoryDoubleClick(item); });
  OnBnClicked(IDC_UPDATE, [this] { OnUpdate(); });
}

void CZTC740ExplorerDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_REGISTERLIST, m_registers);
  DDX_Control(pDX, IDC_BASEADDRESS, m_baseAddress);
  DDX_Control(pDX, IDC_UPDATE, m_update);
  DDX_Control(pDX, IDC_MEMORYLIST, m_memory);
}

BOOL CZTC740ExplorerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRegKey key;
  OpenSettings(key);
  // The settings hold signed integers, so the address is cast on the way in and out. The default
  // 0xFFFF0400 passes through as -64512 and comes back unchanged.
  m_block.chip[0].memoryAddress =
      static_cast<DWORD>(GetSettingInt(key, "Base0", static_cast<int>(kDefaultBase)));
  m_block.chip[1].memoryAddress =
      static_cast<DWORD>(GetSettingInt(key, "Base1", static_cast<int>(kDefaultBase)));
  key.Close();
  // Without an interface no chip access is tried; a single message row takes the place of the
  // registers, and the lists, the address field and Update are disabled.
  if (m_setUp) {
    Refresh();
  } else {
    m_memory->setEnabled(false);
    m_registers->clear();
    m_registers->addItem("Filter not set up properly in initialization");
    m_registers->setEnabled(false);
    m_update->setEnabled(false);
    m_baseAddress->setEnabled(false);
  }
  return TRUE;
}

void CZTC740ExplorerDlg::ReadBlock() {
  m_board->GetChipRegisters(&m_block);
}

// Does nothing unless an edit has set m_dirty. The flag covers the whole block, not a single
// field.
void CZTC740ExplorerDlg::WriteBlock() {
  if (!m_dirty) return;
  m_board->SetChipRegisters(&m_block);
  m_dirty = false;
}

// Stores the bases of both chips, although this dialog changes just its own; the other is written
// back as it was loaded. If the key cannot be opened, the new base lasts only as long as the
// dialog.
void CZTC740ExplorerDlg::SaveBases() {
  CRegKey key;
  if (OpenSettings(key) != ERROR_SUCCESS) return;
  SetSettingInt(key, "Base0", static_cast<int>(m_block.chip[0].memoryAddress));
  SetSettingInt(key, "Base1", static_cast<int>(m_block.chip[1].memoryAddress));
}

// Returns a pointer into m_block, so that one table serves both display and editing. The line must
// be 0 to 9; it is not checked here, so callers check it first.
WORD* CZTC740ExplorerDlg::RegisterField(int line) {
  tChipRegisters& chip = Chip();
  WORD* fields[kRegisterLines] = {&chip.revision,
                                  &chip.pllHigh,
                                  &chip.pllLow,
                                  &chip.bootMode,
                                  &chip.busMode,
                                  &chip.miscMode,
                                  &chip.interruptEnable,
                                  &chip.interruptFlags,
                                  &chip.softwareInterruptCode,
                                  &chip.gpio};
  return fields[line];
}

QString CZTC740ExplorerDlg::RegisterLine(int line) {
  return kRegisterFormats[line] + Hex(*RegisterField(line), 4);
}

// Each row is a 4-byte word: with base 0xFFFF0400, index 3 is shown at 0xFFFF040C. The sum is
// unsigned and wraps to 0 past 0xFFFFFFFF.
QString CZTC740ExplorerDlg::MemoryLine(int index) {
  const DWORD address = Chip().memoryAddress + 4u * static_cast<DWORD>(index);
  return "0x" + Hex(address, 8) + "\t\t0x" + Hex(Chip().memory[index], 8);
}

// The read comes first because the rows and the address text are made from the block. Both lists
// are rebuilt in index order, which lets the double-click handlers use a row number as an index.
void CZTC740ExplorerDlg::Refresh() {
  ReadBlock();
  m_registers->clear();
  for (int line = 0; line < kRegisterLines; ++line) m_registers->addItem(RegisterLine(line));
  m_baseAddress->setText("0x" + Hex(Chip().memoryAddress, 8));
  m_memory->clear();
  for (int index = 0; index < kMemoryLines; ++index) m_memory->addItem(MemoryLine(index));
}

void CZTC740ExplorerDlg::OnRegisterDoubleClick(QListWidgetItem* item) {
  const int line = item ? m_registers->row(item) : -1;
  if (!m_setUp || line < 0 || line >= kRegisterLines) return;
  CItemEditorDlg editor(this);
  editor.m_nValue = *RegisterField(line);
  // Cancel leaves the block and the chip untouched. After OK the register takes the low 16 bits of
  // the entered value, so 0x12345 is stored as 0x2345.
  if (editor.DoModal() != IDOK) return;
  *RegisterField(line) = static_cast<WORD>(editor.m_nValue);
  // The row shows the value held in the block, not one read back from the chip; the next Refresh
  // replaces it with what the chip reports.
  item->setText(RegisterLine(line));
  m_dirty = true;
  WriteBlock();
}

// Works like the register edit, but the word is stored without narrowing to 16 bits.
void CZTC740ExplorerDlg::OnMemoryDoubleClick(QListWidgetItem* item) {
  const int index = item ? m_memory->row(item) : -1;
  if (!m_setUp || index < 0 || index >= kMemoryLines) return;
  CItemEditorDlg editor(this);
  editor.m_nValue = Chip().memory[index];
  if (editor.DoModal() != IDOK) return;
  Chip().memory[index] = editor.m_nValue;
  item->setText(MemoryLine(index));
  m_dirty = true;
  WriteBlock();
}

void CZTC740ExplorerDlg::OnUpdate() {
  QString text = m_baseAddress->text();
  // Drops the first two characters when the second is a small x, so "0x400" goes on as "400".
  if (text.size() >= 2 && text[1] == 'x') text = text.mid(2);
  text = zentrox::PadHex8(text);
  // Text that is not eight characters long after padding is refused: the field shows the current
  // base again and the chip is not accessed.
  if (text.size() != 8) {
    m_baseAddress->setText("0x" + Hex(Chip().memoryAddress, 8));
    return;
  }
  // Must precede the address change, since a pending edit belongs to the words of the old window.
  WriteBlock();
  Chip().memoryAddress = ConvertToHex(text);
  ReadBlock();
  Refresh();
  SaveBases();
}

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "Libraries/Zentrox/ExplorerDlg.h"
#include "Libraries/Zentrox/ItemEditorDlg.h"
#include "Libraries/Zentrox/ModuleState.h"
#include "Libraries/Zentrox/Resource.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Libraries/Zentrox/ZentroxApp.h"
#include "Libraries/Zentrox/tests/FakeBoardFilter.h"
#include "Libraries/Zentrox/tests/ModalAnswer.h"
#include "Libraries/Zentrox/tests/Screenshot.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

using zentrox::testing::AnswerNextModal;
using zentrox::testing::Click;
using zentrox::testing::FakeBoardFilter;
using zentrox::testing::TypeText;

namespace {

class Explorer : public ::testing::Test {
 protected:
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    callersState_ = zentrox::CurrentModuleState();
  }
  // The library's state is given back when the test ends, so that it never reaches the tests after it.
  void TearDown() override {
    dialog_.reset();
    state_.reset();
    EXPECT_EQ(zentrox::CurrentModuleState(), callersState_) << "the library's module state is left current";
  }
  // The dialog runs in the library's state, as its export runs it; one switch for the whole test.
  void Open(eFilterType type, IBaseFilter* filter, int chip) {
    if (!state_) state_ = std::make_unique<zentrox::ModuleStateScope>(zentrox::LibraryModuleState());
    dialog_ = std::make_unique<CZTC740ExplorerDlg>(type, filter, chip);
    dialog_->Create();
  }
  QListWidget* List(int id) { return dialog_->GetDlgItemAs<QListWidget>(id); }
  QStringList Lines(int id) {
    QStringList lines;
    for (int i = 0; i < List(id)->count(); ++i) lines << List(id)->item(i)->text();
    return lines;
  }
  // Double-clicks a line and answers the value editor with the text (OK).
  void EditLine(int listId, int line, const QString& typed) {
    AnswerNextModal<CItemEditorDlg>([typed](CItemEditorDlg& d) {
      TypeText(&d, IDC_ITEMINPUT, typed);
      Click(&d, IDOK);
    });
    emit List(listId)->itemDoubleClicked(List(listId)->item(line));
  }
  DWORD StoredBase(const char* name) {
    CRegKey key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Norwend\\Zentrox\\Settings", KEY_READ), ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(key.QueryDWORDValue(name, value), ERROR_SUCCESS);
    return value;
  }
  FakeBoardFilter& MakeFilter(const IID& kind) {
    return *filters_.emplace_back(std::make_unique<FakeBoardFilter>(kind));
  }
  std::vector<std::unique_ptr<FakeBoardFilter>> filters_;  // outlive the dialog
  zentrox::ModuleState* callersState_ = nullptr;
  std::unique_ptr<zentrox::ModuleStateScope> state_;
  std::unique_ptr<CZTC740ExplorerDlg> dialog_;
};

TEST_F(Explorer, FirstOpeningStoresDefaultBasesAndShowsRegistersAndMemory) {
  FakeBoardFilter& filter = MakeFilter(IID_ICaptureBoardSettings);
  Open(FILTERTYPE_CAPTURE, &filter, 1);
  EXPECT_EQ(dialog_->windowTitle(), "ZTC740 Explorer");
  // Opening the explorer for chip 1 stores the default base of both chips.
  EXPECT_EQ(StoredBase("Base0"), 0xFFFF0400u);
  EXPECT_EQ(StoredBase("Base1"), 0xFFFF0400u);
  ASSERT_EQ(filter.Methods(), std::vector<std::string>{"GetChipRegisters"});
  EXPECT_EQ(filter.calls[0].block.chip[0].memoryAddress, 0xFFFF0400u);
  const QStringList registers = Lines(IDC_REGISTERLIST);
  ASSERT_EQ(registers.size(), 10);
  EXPECT_EQ(registers[0], "HW Revision:\t0x0741");
  EXPECT_EQ(registers[1], "PLL High   :\t0x0012");
  EXPECT_EQ(registers[9], "GPIO       :\t0xBEEF");
  const QStringList memory = Lines(IDC_MEMORYLIST);
  ASSERT_EQ(memory.size(), 64);
  // The fake memory holds each address XORed with 0xA5A5A5A5: 0xFFFF0400 gives 0x5A5AA1A5.
  EXPECT_EQ(memory[0], "0xFFFF0400\t\t0x5A5AA1A5");
  // The list covers 64 words of 4 bytes, so the last one lies 63 * 4 = 252 = 0xFC above the base.
  EXPECT_EQ(memory[63], "0xFFFF04FC\t\t0x5A5AA159");
  EXPECT_EQ(dialog_->GetDlgItemText(IDC_BASEADDRESS), "0xFFFF0400");
  zentrox::testing::SaveScreenshot(*dialog_, "Zentrox-explorer-4000.png");
}

// The prefix is optional and may be in either case, and text without it is still hexadecimal. Nine
// digits are too many: the base stays, the filter is not called, and the field goes back to the
// base in force.
TEST_F(Explorer, BaseAddressTexts) {
  struct Case {
    const char* typed;
    DWORD base;  // 0: unchanged
  } cases[] = {
      {"0x1000", 0x1000}, {"FFFF0400", 0xFFFF0400}, {"0X1000", 0x1000}, {"123456789", 0}, {"0x2000", 0x2000},
  };
  FakeBoardFilter& filter = MakeFilter(IID_ICodecBoardSettings);
  Open(FILTERTYPE_CODEC, &filter, 0);
  DWORD current = 0xFFFF0400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Forgets earlier calls, so that an empty list proves that this update sent nothing.
    filter.calls.clear();
    TypeText(dialog_.get(), IDC_BASEADDRESS, c.typed);
    Click(dialog_.get(), IDC_UPDATE);
    if (c.base == 0) {
      EXPECT_TRUE(filter.calls.empty());
    } else {
      current = c.base;
      ASSERT_FALSE(filter.calls.empty());
      EXPECT_EQ(filter.calls.back().block.chip[0].memoryAddress, current);
      EXPECT_EQ(StoredBase("Base0"), current);
    }
    // toUpper also changes the prefix, which the replacement turns back into "0x".
    EXPECT_EQ(dialog_->GetDlgItemText(IDC_BASEADDRESS),
              QString("0x%1").arg(current, 8, 16, QChar('0')).toUpper().replace("0X", "0x"));
  }
  EXPECT_EQ(Lines(IDC_MEMORYLIST)[63].left(10), "0x000020FC");
  // The dialog was opened for chip 0, so the base of chip 1 still has its default.
  EXPECT_EQ(StoredBase("Base1"), 0xFFFF0400u);
}

TEST_F(Explorer, LineEditsWriteTheWholeBlockAtOnce) {
  FakeBoardFilter& filter = MakeFilter(IID_IRenderBoardSettings);
  Open(FILTERTYPE_RENDER, &filter, 0);
  EditLine(IDC_REGISTERLIST, 1, "0x12345");
  ASSERT_EQ(filter.Methods(), (std::vector<std::string>{"GetChipRegisters", "SetChipRegisters"}));
  const tChipRegisterBlock& sent = filter.calls[1].block;
  // The register is 16 bits wide and keeps the low part of 0x12345.
  EXPECT_EQ(sent.chip[0].pllHigh, 0x2345);
  EXPECT_EQ(sent.chip[1].revision, 0x0741);  // the other chip as last read
  // Word 5 lies 5 * 4 = 20 bytes above the base. It was not edited, so it must be sent back with
  // the value that was read.
  EXPECT_EQ(sent.chip[0].memory[5], (0xFFFF0400u + 20) ^ 0xA5A5A5A5u);
  EXPECT_EQ(Lines(IDC_REGISTERLIST)[1], "PLL High   :\t0x2345");

  EditLine(IDC_MEMORYLIST, 2, "0xCAFE0001");
  // The third call is the second write: no read takes place between the edits.
  ASSERT_EQ(filter.calls.size(), 3u);
  EXPECT_EQ(filter.calls[2].block.chip[0].memory[2], 0xCAFE0001u);
  // The earlier register edit is sent again, so the dialog works on its own updated copy of the
  // block.
  EXPECT_EQ(filter.calls[2].block.chip[0].pllHigh, 0x2345);
  EXPECT_EQ(Lines(IDC_MEMORYLIST)[2], "0xFFFF0408\t\t0xCAFE0001");

  // Cancel in the editor writes nothing.
  AnswerNextModal<CItemEditorDlg>([](CItemEditorDlg& d) { Click(&d, IDCANCEL); });
  emit List(IDC_MEMORYLIST)->itemDoubleClicked(List(IDC_MEMORYLIST)->item(3));
  EXPECT_EQ(filter.calls.size(), 3u);
}

TEST_F(Explorer, WithoutAnInterfaceItOpensNotSetUp) {
  // Offers the render interface only, so asking it for the capture interface fails.
  FakeBoardFilter& render = MakeFilter(IID_IRenderBoardSettings);
  struct Case {
    eFilterType type;
    IBaseFilter* filter;
    int chip;
  } cases[] = {
      {FILTERTYPE_CAPTURE, &render, 0},           // the query fails
      {FILTERTYPE_RENDER, nullptr, 0},            // no filter
      {static_cast<eFilterType>(3), &render, 0},  // no such type
      {FILTERTYPE_RENDER, &render, 2},            // no such chip
  };
  for (const Case& c : cases) {
    Open(c.type, c.filter, c.chip);
    EXPECT_FALSE(dialog_->IsSetUp());
    EXPECT_EQ(Lines(IDC_REGISTERLIST), QStringList{"Filter not set up properly in initialization"});
    // The controls that would reach the board are disabled, while OK still has to close the
    // dialog.
    for (int id : {IDC_REGISTERLIST, IDC_MEMORYLIST, IDC_UPDATE, IDC_BASEADDRESS}) {
      EXPECT_FALSE(dialog_->GetDlgItem(id)->isEnabled()) << id;
    }
    dialog_->GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(dialog_->GetEndResult(), IDOK);
    dialog_.reset();
  }
  EXPECT_TRUE(render.calls.empty());
  // Back to the test's own reference: the failed openings kept none.
  EXPECT_EQ(render.References(), 1u);
}

TEST(DoMem, SettingsGoToTheLibrarysKeyAndTheFilterIsReleased) {
  ztc::ui::testing::UiApplication();
  // The calling program has the same registry key but another application name, so the two
  // possible settings paths differ only in that name.
  CWinApp program("Hallovar");
  program.SetRegistryKey("Norwend");
  FakeBoardFilter filter(IID_ICaptureBoardSettings);
  AnswerNextModal<CZTC740ExplorerDlg>([&filter](CZTC740ExplorerDlg& d) {
    EXPECT_EQ(filter.References(), 2u);  // the dialog's interface; the call's own reference is gone
    Click(&d, IDOK);
  });
  DoMem(FILTERTYPE_CAPTURE, CComPtr<IBaseFilter>(&filter), 0);
  EXPECT_EQ(filter.References(), 1u);
  CRegKey key;
  EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Norwend\\Zentrox\\Settings", KEY_READ), ERROR_SUCCESS);
  // No settings may have been written under the caller's name.
  EXPECT_NE(key.Open(HKEY_CURRENT_USER, "Software\\Norwend\\Hallovar\\Settings", KEY_READ), ERROR_SUCCESS);
  // After the call the caller's application object is in force again.
  EXPECT_EQ(zentrox::CurrentApp(), &program);
}

TEST(DoI2C, RunsTheTerminalOnTheFilter) {
  ztc::ui::testing::UiApplication();
  FakeBoardFilter filter(IID_IRenderBoardSettings);
  // The controls are reached by id alone, so the callback can take the terminal as a plain widget.
  AnswerNextModal<QWidget>([](QWidget& d) {
    TypeText(&d, IDC_I2CDEVICE, "0x88");
    Click(&d, IDC_I2CREAD);
    Click(&d, IDOK);
  });
  DoI2C(FILTERTYPE_RENDER, CComPtr<IBaseFilter>(&filter));
  // One click on Read makes two calls, the first to select the device and register and the second
  // to fetch the byte.
  EXPECT_EQ(filter.Methods(), (std::vector<std::string>{"SetI2C", "GetI2C"}));
  EXPECT_EQ(filter.References(), 1u);
}

}  // namespace

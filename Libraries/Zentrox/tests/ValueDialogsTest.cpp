/*
 * Drives the value editor and the bit rate dialog with typed text and clicks, and checks their
 * fields and what the calling functions hand back. EditItem and GetRate block while their dialog
 * is open, so the answer is registered with AnswerNextModal before the call and runs inside it.
 * The fixture instead creates a modeless editor that a test can inspect directly.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "Libraries/Zentrox/ItemEditorDlg.h"
#include "Libraries/Zentrox/RateCtrlDlg.h"
#include "Libraries/Zentrox/Resource.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Libraries/Zentrox/tests/ModalAnswer.h"
#include "Libraries/Zentrox/tests/Screenshot.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

using zentrox::testing::AnswerNextModal;
using zentrox::testing::Click;
using zentrox::testing::TypeText;

namespace {

class ValueEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is made.
    ztc::ui::testing::UiApplication();
    owned_ = std::make_unique<CItemEditorDlg>();
    // The value is set before Create so that the echo fields start with it.
    owned_->m_nValue = 7;
    owned_->Create();
  }
  std::unique_ptr<CItemEditorDlg> owned_;
  CItemEditorDlg& Dialog() { return *owned_; }
};

TEST_F(ValueEditor, OpensEmptyWithBothEchoesOfTheValue) {
  EXPECT_EQ(Dialog().GetDlgItemText(IDC_ITEMINPUT), "");
  EXPECT_EQ(Dialog().GetDlgItemText(IDC_ITEMDECIMAL), "7");
  EXPECT_EQ(Dialog().GetDlgItemText(IDC_ITEMHEX), "0x7");
  EXPECT_EQ(Dialog().windowTitle(), "Change Value");
  zentrox::testing::SaveScreenshot(Dialog(), "Zentrox-change-value-134.png");
}

// Just a lower-case "0x" selects hex; "0X1F" is read as decimal and stops at the X, giving 0. Hex
// takes at most eight digits, while decimal stops at the first other character and is limited to
// 2147483647.
TEST_F(ValueEditor, ReadsLowerCaseHexPrefixElseDecimal) {
  struct Case {
    const char* typed;
    DWORD value;
    const char* decimal;
    const char* hex;
  } cases[] = {
      {"0x1F", 31, "31", "0x1F"},
      {"0X1F", 0, "0", "0x0"},
      {"0xFFFFFFFF", 0xFFFFFFFF, "-1", "0xFFFFFFFF"},
      {"0x123456789", 0x12345678, "305419896", "0x12345678"},
      {"  -12abc", static_cast<DWORD>(-12), "-12", "0xFFFFFFF4"},
      {"4294967295", 0x7FFFFFFF, "2147483647", "0x7FFFFFFF"},
      {"abc", 0, "0", "0x0"},
  };
  // One dialog takes the cases in turn, so the final "abc" must also bring the previous 0x7FFFFFFF
  // back to 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeText(&Dialog(), IDC_ITEMINPUT, c.typed);
    EXPECT_EQ(Dialog().m_nValue, c.value);
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_ITEMDECIMAL), c.decimal);
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_ITEMHEX), c.hex);
  }
}

TEST(EditItem, OkWithoutTypingAndCancelAfterTyping) {
  ztc::ui::testing::UiApplication();
  AnswerNextModal<CItemEditorDlg>([](CItemEditorDlg& d) {
    TypeText(&d, IDC_ITEMINPUT, "0x40");
    Click(&d, IDOK);
  });
  EXPECT_EQ(EditItem(5), 0x40u);
  // The input field opens empty, yet OK without typing returns the value passed in, not 0.
  AnswerNextModal<CItemEditorDlg>([](CItemEditorDlg& d) { Click(&d, IDOK); });
  EXPECT_EQ(EditItem(77), 77u);
  AnswerNextModal<CItemEditorDlg>([](CItemEditorDlg& d) {
    TypeText(&d, IDC_ITEMINPUT, "99");
    Click(&d, IDCANCEL);
  });
  EXPECT_EQ(EditItem(5), 5u);
}

TEST(GetRate, OkWritesBothBackCancelLeavesThem) {
  ztc::ui::testing::UiApplication();
  ztc::ui::MessageBoxScript boxes;
  double rate = 25.5;
  DWORD ratio = 3;
  AnswerNextModal<CRateCtrlDlg>([](CRateCtrlDlg& d) {
    EXPECT_EQ(d.windowTitle(), "Set Target Bit Rate");
    EXPECT_EQ(d.GetDlgItemText(IDC_BITRATE), "25.5");
    EXPECT_EQ(d.GetDlgItemText(IDC_LUMACHROMARATIO), "3");
    TypeText(&d, IDC_BITRATE, "fast");
    Click(&d, IDOK);  // refused: stays open
    // -1 means that the dialog has not ended, so the same answer can go on and correct the field.
    EXPECT_EQ(d.GetEndResult(), -1);
    TypeText(&d, IDC_BITRATE, "40");
    TypeText(&d, IDC_LUMACHROMARATIO, "4");
    Click(&d, IDOK);
  });
  EXPECT_TRUE(GetRate(&rate, &ratio));
  EXPECT_EQ(rate, 40.0);
  EXPECT_EQ(ratio, 4u);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Please enter a number."});

  AnswerNextModal<CRateCtrlDlg>([](CRateCtrlDlg& d) {
    TypeText(&d, IDC_BITRATE, "1");
    Click(&d, IDCANCEL);
  });
  // The typed 1 is discarded: both variables keep the 40 and 4 from the accepted call.
  EXPECT_FALSE(GetRate(&rate, &ratio));
  EXPECT_EQ(rate, 40.0);
  EXPECT_EQ(ratio, 4u);
}

}  // namespace

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSlider>

#include "Platform/Ui/DataExchange.h"
#include "Platform/Ui/Dialog.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace {

class NumberDialog : public CDialog {
 public:
  NumberDialog() : CDialog(200) {}
  int value = 7;
  int minimum = 1;
  int maximum = 100;
  QLineEdit* boundEdit = nullptr;

 protected:
  void BuildControls() override { AddControl<QLineEdit>(1009, nullptr); }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, 1009, boundEdit);
    DDX_Text(pDX, 1009, value);
    DDV_MinMaxInt(pDX, value, minimum, maximum);
  }
};

}  // namespace

TEST(DataExchange, IntegerLoadsAsDecimalAndSavesWhatParses) {
  ztc::ui::testing::UiApplication();
  NumberDialog dialog;
  dialog.Create();
  ASSERT_NE(dialog.boundEdit, nullptr);
  EXPECT_EQ(dialog.boundEdit, dialog.GetDlgItem(1009));
  EXPECT_EQ(dialog.GetDlgItemText(1009), "7");
  const std::pair<const char*, int> cases[] = {{"42", 42}, {"  12 ", 12}, {"+5", 5}, {"100", 100}};
  ztc::ui::MessageBoxScript script;
  for (auto [text, expected] : cases) {
    dialog.SetDlgItemText(1009, text);
    EXPECT_TRUE(dialog.UpdateData(TRUE)) << text;
    EXPECT_EQ(dialog.value, expected) << text;
  }
  EXPECT_TRUE(script.Calls().empty());
}

TEST(DataExchange, RefusesNonIntegersAndOutOfRangeValuesWithTheStandardPrompt) {
  ztc::ui::testing::UiApplication();
  NumberDialog dialog;
  dialog.Create();
  const std::pair<const char*, const char*> cases[] = {
      {"", "Please enter an integer."},
      {"abc", "Please enter an integer."},
      {"12x", "Please enter an integer."},
      {"99999999999", "Please enter an integer."},
      {"0", "Please enter an integer between 1 and 100."},
      {"101", "Please enter an integer between 1 and 100."},
  };
  for (auto [text, prompt] : cases) {
    ztc::ui::MessageBoxScript script;
    dialog.value = 7;
    dialog.SetDlgItemText(1009, text);
    EXPECT_FALSE(dialog.UpdateData(TRUE)) << text;
    ASSERT_EQ(script.Calls().size(), 1u) << text;
    EXPECT_EQ(script.Calls()[0].text, prompt);
    EXPECT_EQ(script.Calls()[0].type, MB_ICONEXCLAMATION);
    if (QString(prompt).contains("between")) continue;  // range check sees the parsed value
    EXPECT_EQ(dialog.value, 7) << text;
  }
}

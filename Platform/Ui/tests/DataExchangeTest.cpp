/*
 * Checks how dialog members travel into edit boxes and back, using two small dialogs opened with
 * Create so that no modal loop is needed. Each test types text into a control, calls
 * UpdateData(TRUE) and compares the result, the member and the prompt. A message box script stands
 * in for the real box during the saves that may be refused, which lets the tests count the prompts
 * and read their text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSlider>

#include "Platform/Ui/DataExchange.h"
#include "Platform/Ui/Dialog.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace {

// One integer edit with the limits 1 to 100. The start value 7 lies inside them, so a refusal
// comes from the typed text alone.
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
    // Runs on each exchange, the first being the load that Create triggers through OnInitDialog;
    // that is why boundEdit can be checked right after Create.
    DDX_Control(pDX, 1009, boundEdit);
    DDX_Text(pDX, 1009, value);
    // Follows DDX_Text because it tests the member, which must already hold the newly parsed
    // number when saving.
    DDV_MinMaxInt(pDX, value, minimum, maximum);
  }
};

}  // namespace

TEST(DataExchange, IntegerLoadsAsDecimalAndSavesWhatParses) {
  // Qt needs a QApplication before the first widget is constructed, so this call has to precede
  // the dialog.
  ztc::ui::testing::UiApplication();
  NumberDialog dialog;
  dialog.Create();
  ASSERT_NE(dialog.boundEdit, nullptr);
  EXPECT_EQ(dialog.boundEdit, dialog.GetDlgItem(1009));
  EXPECT_EQ(dialog.GetDlgItemText(1009), "7");
  // Covers surrounding blanks, an explicit plus sign and the upper limit itself, which is still
  // accepted.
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
  // The first four fail while parsing, the long digit string because it exceeds a 32-bit int; the
  // last two parse but lie one step outside the limits.
  const std::pair<const char*, const char*> cases[] = {
      {"", "Please enter an integer."},
      {"abc", "Please enter an integer."},
      {"12x", "Please enter an integer."},
      {"99999999999", "Please enter an integer."},
      {"0", "Please enter an integer between 1 and 100."},
      {"101", "Please enter an integer between 1 and 100."},
  };
  for (auto [text, prompt] : cases) {
    // A new script for each case starts with an empty call list, so the count of exactly one
    // prompt belongs to this case.
    ztc::ui::MessageBoxScript script;
    // Gives the final comparison a known start value, whatever an earlier case left in the member.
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

namespace {

// Four edits, ids 1001 to 1004, each bound to a different numeric type; only the double carries an
// explicit range check.
class MixedDialog : public CDialog {
 public:
  MixedDialog() : CDialog(201) {}
  UINT rate = 5;
  BYTE level = 7;
  float mbps = 1.5f;
  double ratio = 0.25;

 protected:
  void BuildControls() override {
    for (int id : {1, 2, 3, 4}) AddControl<QLineEdit>(1000 + id, nullptr);
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 1001, rate);
    DDX_Text(pDX, 1002, level);
    DDX_Text(pDX, 1003, mbps);
    DDX_Text(pDX, 1004, ratio);
    DDV_MinMaxDouble(pDX, ratio, 0.0, 10.0);
  }
};

}  // namespace

TEST(DataExchange, UnsignedByteAndRealValuesWithTheirOwnPrompts) {
  ztc::ui::testing::UiApplication();
  MixedDialog dialog;
  dialog.Create();
  EXPECT_EQ(dialog.GetDlgItemText(1001), "5");
  EXPECT_EQ(dialog.GetDlgItemText(1003), "1.5");
  EXPECT_EQ(dialog.GetDlgItemText(1004), "0.25");

  struct Case {
    int id;
    const char* text;
    const char* prompt;  // null: accepted
  };
  // Boundary pairs for the integer types: 4294967295 is the largest 32-bit unsigned value and
  // 4294967296 is refused; likewise 255 and 256 for the byte. "+1e1" is 10, exactly the upper
  // limit of ratio, while 10.5 passes it.
  const Case cases[] = {
      {1001, "4294967295", nullptr},
      {1001, "-1", "Please enter a positive integer."},
      {1001, "4294967296", "Please enter a positive integer."},
      {1002, "255", nullptr},
      {1002, "256", "Please enter an integer between 0 and 255."},
      {1003, " 2.75 ", nullptr},
      {1003, "2,75", "Please enter a number."},
      {1003, "", "Please enter a number."},
      {1004, "+1e1", nullptr},
      {1004, "10.5", "Please enter a number between 0 and 10."},
  };
  for (const Case& c : cases) {
    // A save exchanges all four fields, so text left by a previous case could raise the wrong
    // prompt. In a new dialog the other three hold their valid defaults.
    MixedDialog fresh;
    fresh.Create();
    ztc::ui::MessageBoxScript script;
    fresh.SetDlgItemText(c.id, c.text);
    EXPECT_EQ(fresh.UpdateData(TRUE), c.prompt == nullptr) << c.text;
    if (c.prompt) {
      ASSERT_EQ(script.Calls().size(), 1u) << c.text;
      EXPECT_EQ(script.Calls()[0].text, c.prompt) << c.text;
    } else {
      EXPECT_TRUE(script.Calls().empty()) << c.text;
    }
  }
  // The loop above checks only acceptance and prompts; this save fills all four fields at once and
  // checks the stored values.
  MixedDialog accepted;
  accepted.Create();
  accepted.SetDlgItemText(1001, "4294967295");
  accepted.SetDlgItemText(1002, "255");
  accepted.SetDlgItemText(1003, "2.75");
  accepted.SetDlgItemText(1004, "+1e1");
  ASSERT_TRUE(accepted.UpdateData(TRUE));
  EXPECT_EQ(accepted.rate, 4294967295u);
  EXPECT_EQ(accepted.level, 255);
  EXPECT_FLOAT_EQ(accepted.mbps, 2.75f);
  EXPECT_DOUBLE_EQ(accepted.ratio, 10.0);
}

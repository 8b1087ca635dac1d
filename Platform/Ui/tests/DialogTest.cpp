/*
 * Drives a small CDialog subclass through creation, button clicks, slider actions and modal runs,
 * and compares what its overrides recorded with what is expected. The probe builds its own
 * controls in code, so the tests reach them by ID and act on them as a user would. UiApplication
 * comes first in each test because Qt widgets need an application object before they are built.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <vector>

#include "Platform/Ui/Dialog.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace {

class ProbeDialog : public CDialog {
 public:
  ProbeDialog() : CDialog(300) {}
  std::vector<std::pair<UINT, UINT>> scrolls;
  int initCount = 0;
  int applyCount = 0;
  std::vector<QString> edits;
  int number = 3;

 protected:
  void BuildControls() override {
    AddControl<QPushButton>(IDOK, nullptr, "OK");
    AddControl<QPushButton>(IDCANCEL, nullptr, "Cancel");
    AddControl<QPushButton>(1004, nullptr, "Apply");
    auto* slider = AddControl<QSlider>(1011, nullptr, Qt::Horizontal);
    // With a page step of 2 and Qt's default single step of 1, these limits fix the positions the
    // slider test expects.
    slider->setRange(1, 10);
    slider->setPageStep(2);
    AddControl<QLineEdit>(1009, nullptr);
    OnBnClicked(1004, [this] { ++applyCount; });
    // Filling the edit from code fires this too, so edits already holds "3" once Create returns.
    OnEnChange(1009, [this] { edits.push_back(GetDlgItemText(1009)); });
  }
  BOOL OnInitDialog() override {
    ++initCount;
    return CDialog::OnInitDialog();
  }
  // One exchange serves both directions: number goes into the edit at start, and OK brings the
  // edited text back into number.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 1009, number); }
  void OnHScroll(UINT code, UINT pos, QAbstractSlider*) override { scrolls.push_back({code, pos}); }
};

}  // namespace

TEST(Dialog, ControlsByIdHandlersAndTheEndButtons) {
  ztc::ui::testing::UiApplication();
  ProbeDialog dialog;
  dialog.Create();
  EXPECT_EQ(dialog.initCount, 1);
  EXPECT_EQ(dialog.GetTemplateID(), 300u);
  EXPECT_EQ(GetDlgCtrlID(dialog.GetDlgItem(1004)), 1004);
  EXPECT_EQ(dialog.GetDlgItem(999), nullptr);
  EXPECT_EQ(dialog.edits, std::vector<QString>{"3"});  // OnInitDialog loaded the member

  dialog.GetDlgItemAs<QPushButton>(1004)->click();
  EXPECT_EQ(dialog.applyCount, 1);

  {
    // The script must be alive while OK is clicked, since the refused "x" raises a message box
    // that it answers and records.
    ztc::ui::MessageBoxScript script;
    dialog.SetDlgItemText(1009, "x");
    dialog.GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(dialog.GetEndResult(), -1);  // refused data keeps the dialog open
    EXPECT_EQ(script.Texts(), std::vector<QString>{"Please enter an integer."});
  }
  dialog.SetDlgItemText(1009, "8");
  dialog.GetDlgItemAs<QPushButton>(IDOK)->click();
  EXPECT_EQ(dialog.GetEndResult(), IDOK);
  EXPECT_EQ(dialog.number, 8);
}

TEST(Dialog, SliderActionsArriveAsScrollCodesWithTheNewPosition) {
  ztc::ui::testing::UiApplication();
  ProbeDialog dialog;
  dialog.Create();
  auto* slider = dialog.GetDlgItemAs<QSlider>(1011);
  slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
  slider->triggerAction(QAbstractSlider::SliderToMaximum);
  slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
  slider->triggerAction(QAbstractSlider::SliderToMinimum);
  // Setting the range lifts the slider from 0 to 1, so the steps run 1+1=2, 2+2=4, maximum 10,
  // 10-1=9, minimum 1.
  const std::vector<std::pair<UINT, UINT>> expected = {
      {SB_LINERIGHT, 2}, {SB_PAGERIGHT, 4}, {SB_BOTTOM, 10}, {SB_LINELEFT, 9}, {SB_TOP, 1}};
  EXPECT_EQ(dialog.scrolls, expected);
}

TEST(Dialog, DoModalRunsUntilEndDialogAndEscapeCancels) {
  ztc::ui::testing::UiApplication();
  ProbeDialog dialog;
  // A zero timer fires only once an event loop runs, so the click lands inside DoModal; clicking
  // beforehand would leave nothing to end the loop.
  QTimer::singleShot(0, &dialog, [&] { dialog.GetDlgItemAs<QPushButton>(IDCANCEL)->click(); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);

  ProbeDialog second;
  QTimer::singleShot(0, &second, [&] { second.reject(); });  // Escape and the close box end here
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  EXPECT_EQ(second.initCount, 1);
}

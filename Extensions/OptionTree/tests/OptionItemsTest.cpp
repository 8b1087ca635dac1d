/*
 * Runs the edit, check box and combo items of the option tree inside a live tree, partly by direct
 * calls and partly by simulated clicks and keys. The tests build a TreeFixture, add a category and
 * insert the items below it, since an item needs an owner before it can make its editor. A click
 * on the value column or BeginEdit opens an edit; Return or a move of the focus ends it, and the
 * commit reaches the notify recorder as OTN_ITEMCHANGED. Where such notifications are counted, the
 * recorder is cleared first, so that the count belongs to the step under test.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "Extensions/OptionTree/OptionCheckItem.h"
#include "Extensions/OptionTree/OptionComboItem.h"
#include "Extensions/OptionTree/OptionEditItem.h"
#include "Extensions/OptionTree/OptionLabelItem.h"
#include "Extensions/OptionTree/OptionTreeView.h"
#include "Extensions/OptionTree/tests/OptionTreeFixture.h"

namespace {

TEST(OptionEditItem, HexAndDecimalFormatsAndReadings) {
  TreeFixture f;
  OptionItem* g = f.AddCategory("G");
  OptionEditItem* edit = f.AddEdit(g, "Memory frame", OptionEditItem::kNumeric);

  // Four digits are a minimum width, not a limit: 3 is padded to 0x0003, while 0xFFFF0400 keeps
  // all its eight digits.
  edit->SetHex16(0xFFFF0400);
  EXPECT_EQ(edit->Text(), "0xFFFF0400");
  edit->SetHex16(3);
  EXPECT_EQ(edit->Text(), "0x0003");
  edit->SetHex32(0x8000);
  EXPECT_EQ(edit->Text(), "0x00008000");
  edit->SetDecimal(-7);
  EXPECT_EQ(edit->Text(), "-7");

  // A reading needs a lower-case 0x at the very start and at least one hex digit after it. Digits
  // are taken up to the first other character, so "0x12zz" gives 0x12, and a blank after the
  // prefix is skipped, so "0x 7" gives 7.
  struct HexCase {
    const char* text;
    BOOL ok;
    DWORD value;
  } hexCases[] = {{"0x1f", 1, 31},      {"31", 0, 0},   {"0x", 0, 0},    {"0xFFFF0400", 1, 0xFFFF0400},
                  {"0x0A01", 1, 0xA01}, {"0X10", 0, 0}, {" 0x10", 0, 0}, {"0x12zz", 1, 0x12},
                  {"0xg", 0, 0},        {"0x 7", 1, 7}};
  for (const HexCase& c : hexCases) {
    edit->SetText(c.text);
    // No case expects 99, so a refused text has to be seen writing 0 to the variable rather than
    // leaving it alone.
    DWORD value = 99;
    EXPECT_EQ(edit->GetHex(value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }

  // Decimal reading accepts leading blanks and stops at a point ("1.9" gives 1), but refuses a
  // sign and trailing letters. A number too large for an int still succeeds and is held at
  // 2147483647.
  struct DecimalCase {
    const char* text;
    BOOL ok;
    int value;
  } decimalCases[] = {{" 5", 1, 5},    {"1.9", 1, 1}, {"-5", 0, 0},
                      {"5a", 0, 0},    {"", 0, 0},    {"7", 1, 7},
                      {"300", 1, 300}, {"  ", 0, 0},  {"99999999999", 1, 2147483647}};
  for (const DecimalCase& c : decimalCases) {
    edit->SetText(c.text);
    int value = 99;
    EXPECT_EQ(edit->GetDecimal(value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // Only a numeric edit reads as decimal; nothing reads without a window.
  OptionEditItem* hex = f.AddEdit(g, "Hex");
  // The same text would read as 5 in the numeric edit above; this item was added without kNumeric
  // and refuses it.
  hex->SetText("5");
  int value = 1;
  EXPECT_EQ(hex->GetDecimal(value), 0);
  OptionEditItem unmade;
  DWORD hexValue = 1;
  EXPECT_EQ(unmade.GetHex(hexValue), 0);
  EXPECT_EQ(unmade.Create(0), 0);  // no owner
  EXPECT_EQ(hex->Create(0), 0);    // exists already
}

TEST(OptionEditItem, NumericEditsTakeOnlyDigitsFromTheKeyboard) {
  TreeFixture f;
  OptionItem* g = f.AddCategory("G");
  OptionEditItem* edit = f.AddEdit(g, "Levels", OptionEditItem::kNumeric);
  f.Click(f.ValuePoint(edit));
  // The x and the minus sign are dropped as they are typed, which leaves 42. The filter concerns
  // typing: SetText and SetDecimal can still put such characters into a numeric edit, as the test
  // above does.
  QTest::keyClicks(edit->Editor(), "4x-2");
  EXPECT_EQ(edit->Text(), "42");
}

TEST(OptionEditItem, PasswordShowsAsterisksAndMultiLineRowsAreTaller) {
  TreeFixture f;
  OptionItem* g = f.AddCategory("G");
  OptionEditItem* secret = f.AddEdit(g, "Secret", OptionEditItem::kPassword);
  secret->SetText("abc");
  // The masking, one asterisk for a character, is in the text that the row displays.
  EXPECT_EQ(secret->DisplayText(), "***");
  OptionEditItem* notes = f.AddEdit(g, "Notes", OptionEditItem::kMultiLine);
  EXPECT_EQ(notes->rowHeight, 75);
  notes->SetText("one\ntwo");
  EXPECT_EQ(notes->Text(), "one\ntwo");
}

TEST(OptionEditItem, EnterCommitsHidesTheEditorAndTheRowShowsTheNewText) {
  TreeFixture f;
  OptionItem* g = f.AddCategory("G");
  OptionEditItem* edit = f.AddEdit(g, "Target field size (KBytes)");
  edit->SetHex32(0x8000);
  f.Click(f.ValuePoint(edit));
  ASSERT_EQ(QApplication::focusWidget(), edit->Editor());
  EXPECT_EQ(edit->hasFocus, 1);
  // The cast is unchecked and relies on an edit without kMultiLine having a QLineEdit as its
  // editor.
  auto* line = static_cast<QLineEdit*>(edit->Editor());
  // With the old text selected, the first key replaces 0x00008000. The row later shows 0x100 as
  // typed, not padded to eight digits.
  line->selectAll();
  QTest::keyClicks(line, "0x100");
  f.Recorder().received.clear();
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_FALSE(line->isVisible());
  EXPECT_EQ(edit->hasFocus, 0);
  EXPECT_EQ(edit->committed, 1);
  EXPECT_EQ(edit->DisplayText(), "0x100");
  // Hiding a focused editor through HideEditor moves the focus to the view, and OnFocusOut then
  // calls Commit as well. The count of 1 shows that the edit is nevertheless reported once.
  EXPECT_EQ(f.Recorder().Count(OTN_ITEMCHANGED), 1);
  f.Screenshot("OptionTree-edit-committed");
}

// Focus that leaves the tree for another control of the window (the page's OK button, say) ends the edit:
// what was typed is committed and reported.
TEST(OptionEditItem, FocusLeavingTheTreeCommitsTheEdit) {
  TreeFixture f;
  // The control is a child of the host and so lies outside the tree. It has to be shown before it
  // can take the focus.
  auto* outside = new QLineEdit(&f.Host());
  outside->setGeometry(0, 0, 5, 5);
  outside->show();
  OptionItem* g = f.AddCategory("G");
  OptionEditItem* edit = f.AddEdit(g, "Value");
  f.Click(f.ValuePoint(edit));
  ASSERT_EQ(edit->hasFocus, 1);
  edit->SetText("0x7");
  f.Recorder().received.clear();
  // The focus change is delivered during this call: FocusHooks passes it to OnFocusOut, which
  // finds the focus outside the editor, clears hasFocus and commits. The checks can therefore
  // follow without running the event loop.
  outside->setFocus();
  EXPECT_EQ(edit->hasFocus, 0);
  EXPECT_EQ(edit->isEditing, 0);
  EXPECT_FALSE(edit->Editor()->isVisible());
  EXPECT_EQ(f.Recorder().Count(OTN_ITEMCHANGED), 1);
  EXPECT_EQ(edit->DisplayText(), "0x7");
}

TEST(OptionCheckItem, TheStateTextTogglesOnlyWhenShown) {
  TreeFixture f;
  OptionItem* g = f.AddCategory("JPEG2000 Stream Markers");
  auto* withText = new OptionCheckItem;
  f.Tree().InsertItem(withText, g);
  withText->SetTexts("On", "Off");
  ASSERT_EQ(withText->Create(0, CheckBoxWindow::kDrawBox | CheckBoxWindow::kShowStateText), 1);
  auto* boxOnly = new OptionCheckItem;
  f.Tree().InsertItem(boxOnly, g);
  ASSERT_EQ(boxOnly->Create(1, CheckBoxWindow::kDrawBox), 1);
  // A second Create is refused once the window exists, whatever style it asks for.
  EXPECT_EQ(boxOnly->Create(1, 0), 0);
  f.Tree().Repaint();

  // The fixed size makes the click positions independent of the column width: x 60 is right of the
  // box, x 7 is on it.
  for (OptionCheckItem* item : {withText, boxOnly}) {
    item->BeginEdit();
    item->Window()->resize(200, 20);
  }
  QTest::mouseClick(withText->Window(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 10));  // on the text
  EXPECT_EQ(withText->IsChecked(), 1);
  EXPECT_EQ(withText->Window()->checkedText, "On");
  // This box starts checked, so the click beside it must leave 1 and the click on it must give 0.
  QTest::mouseClick(boxOnly->Window(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 10));  // right of the box
  EXPECT_EQ(boxOnly->IsChecked(), 1);
  QTest::mouseClick(boxOnly->Window(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 10));  // on the box
  EXPECT_EQ(boxOnly->IsChecked(), 0);
}

TEST(OptionCheckItem, TheFirstClickInAFreshTreeCommitsEveryCheckBoxOnce) {
  TreeFixture f;
  OptionItem* g = f.AddCategory("JPEG2000 Stream Markers");
  std::vector<OptionCheckItem*> boxes;
  for (const char* label : {"EPH", "SOP", "PLT", "PPT"}) {
    auto* box = new OptionCheckItem;
    f.Tree().InsertItem(box, g);
    box->label = label;
    box->Create(0, CheckBoxWindow::kShowStateText);
    boxes.push_back(box);
  }
  auto* label = new OptionLabelItem;
  f.Tree().InsertItem(label, g);
  label->label = "Rate Control";
  f.Tree().Repaint();
  // Clearing after the repaint leaves out whatever building and painting the tree reported.
  f.Recorder().received.clear();
  // A click on another row makes the four boxes report one change apiece, although none of them
  // was toggled.
  f.Click(f.LabelPoint(label));
  EXPECT_EQ(f.Recorder().Count(OTN_ITEMCHANGED), 4);
  f.Click(f.LabelPoint(boxes[0]));
  // The recorder was not cleared in between, so an unchanged 4 means that the second click
  // reported nothing.
  EXPECT_EQ(f.Recorder().Count(OTN_ITEMCHANGED), 4);
  f.Screenshot("OptionTree-check-boxes");
}

TEST(OptionComboItem, EntriesCarryTheirStringIdsAndTheListOpensWideEnough) {
  TreeFixture f(0x19, QSize(400, 300));
  OptionItem* g = f.AddCategory("G");
  OptionComboItem* combo = f.AddCombo(g, "Video Interface", {100, 101, 102});
  EXPECT_EQ(combo->SelectedValue(), -1);
  combo->SelectValue(101);
  EXPECT_EQ(combo->SelectedValue(), 101);
  EXPECT_EQ(combo->List()->currentText(), "Second");
  // A value that no entry carries leaves the selection where it was.
  combo->SelectValue(55);
  EXPECT_EQ(combo->SelectedValue(), 101);
  // The result is the new entry's index, after 0 to 2. Without a module state there is no string
  // table, so LoadResourceString yields an empty text.
  EXPECT_EQ(combo->AddEntry(100), 3);  // outside the module state: an entry without text

  f.Click(f.ValuePoint(combo));
  ASSERT_TRUE(combo->List()->isVisible());
  // Measuring with the list's own font keeps the comparison valid whatever font the tree has
  // chosen.
  const QFontMetrics metrics(combo->List()->font());
  const int longest = metrics.horizontalAdvance("A much longer third entry text");
  EXPECT_GT(longest, combo->valueRect.width() / 2);
  combo->List()->showPopup();
  EXPECT_GE(combo->List()->view()->width(), longest);
  // The drop width leaves room for at least one more digit beyond the longest text.
  EXPECT_GE(combo->List()->DropWidth(), longest + metrics.horizontalAdvance("0"));
  combo->List()->hidePopup();
  // A popup is no window of the tree: the edit stays open.
  EXPECT_EQ(combo->isEditing, 1);
}

}  // namespace

/*
 * Drives OptionTreeView with synthetic mouse, key, wheel and scroll input and checks the tree
 * state, the geometry and the owner notifications that result. The fixture tests share a tree of
 * two categories and three edit rows, built afresh for each test; the label and scroll tests set
 * up their own. Clicks land on points taken from the current layout, and the outcome is read from
 * fields such as selected, dividerX and isEditing. The recorder plays the owner: it logs
 * notifications in order and can veto a code, so tests clear its log just before the step they
 * measure.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "Extensions/OptionTree/OptionEditItem.h"
#include "Extensions/OptionTree/OptionTreeFonts.h"
#include "Extensions/OptionTree/OptionTreeView.h"
#include "Extensions/OptionTree/tests/OptionTreeFixture.h"
#include "Platform/Ui/WinUser.h"

namespace {

class OptionTreeViewTest : public ::testing::Test {
 protected:
  // Rows are 21 pixels high, so the five rows start at y 0, 21, 42, 63 and 84 in the order they
  // are added here; the fixed coordinates in the tests depend on that order.
  void SetUp() override {
    group = f.AddCategory("Encoder parameters");
    first = f.AddEdit(group, "Wavelet Transform Levels", OptionEditItem::kNumeric);
    second = f.AddEdit(group, "Quantization factors", OptionEditItem::kNumeric);
    other = f.AddCategory("SoC Explorer");
    third = f.AddEdit(other, "Chip revision");
  }
  TreeFixture f;
  OptionItem* group;
  OptionEditItem* first;
  OptionEditItem* second;
  OptionItem* other;
  OptionEditItem* third;
};

TEST_F(OptionTreeViewTest, RowsLieOneBelowTheOtherWithValueRectsRightOfTheDivider) {
  EXPECT_EQ(f.Tree().firstVisible, group);
  EXPECT_EQ(group->nextVisible, first);
  EXPECT_EQ(first->nextVisible, second);
  EXPECT_EQ(second->nextVisible, other);
  EXPECT_EQ(second->rowTop, 42);
  // The divider stands at 300 and the value starts 5 pixels to its right, at 305. The row covers y
  // 21 to 41, but the rectangle ends at 21 + 21 - 2 = 40, which leaves the row's last pixel line
  // out. A QRect made from two points includes both corners.
  EXPECT_EQ(first->valueRect, QRect(QPoint(305, 21), QPoint(f.View().ClientRect().width() - 1, 21 + 21 - 2)));
  EXPECT_EQ(group->expandBoxRect, QRect(QPoint(4, 5), QPoint(11, 12)));
  EXPECT_TRUE(first->expandBoxRect.isEmpty());
  // y 45 falls in the third row, which covers 42 to 62; x 0 shows that the whole width of a row
  // counts.
  EXPECT_EQ(f.View().ItemAt(QPoint(0, 45)), second);
  EXPECT_EQ(f.View().HitTest(f.DividerPoint(first)), OptionTreeView::Hit::Divider);
  EXPECT_EQ(f.View().HitTest(f.ValuePoint(first)), OptionTreeView::Hit::Value);
  EXPECT_EQ(f.View().HitTest(QPoint(8, 10)), OptionTreeView::Hit::ExpandBox);
  EXPECT_EQ(f.View().HitTest(f.DividerPoint(group)), OptionTreeView::Hit::Label);  // no divider on categories
  // Five rows end at 5 * 21 = 105, so y 200 is below the last one.
  EXPECT_EQ(f.View().HitTest(QPoint(30, 200)), OptionTreeView::Hit::Nothing);
  f.Screenshot("OptionTree-rows");
}

TEST_F(OptionTreeViewTest, DraggingTheDividerStopsAt41AndTwentyFiveFromTheRight) {
  const int right = f.View().ClientRect().width();
  // The first two drops lie left of the lower limit and give 41, 200 is in range and stays, and a
  // drop 50 pixels past the right edge comes back to right - 25.
  struct Case {
    int dropX, expected;
  } cases[] = {{10, 41}, {40, 41}, {200, 200}, {right - 25, right - 25}, {right + 50, right - 25}};
  for (const Case& c : cases) {
    // Fetched again in each pass because the previous drop moved the divider; the old point would
    // no longer hit it.
    const QPoint start = f.DividerPoint(first);
    QTest::mousePress(&f.View(), Qt::LeftButton, Qt::NoModifier, start);
    EXPECT_EQ(f.View().dragging, 1);
    QTest::mouseMove(&f.View(), QPoint(c.dropX, start.y()));
    QTest::mouseRelease(&f.View(), Qt::LeftButton, Qt::NoModifier, QPoint(c.dropX, start.y()));
    EXPECT_EQ(f.View().dragging, 0);
    EXPECT_EQ(f.Tree().dividerX, c.expected) << c.dropX;
  }
  // The owner may refuse the drag.
  f.Recorder().veto[OTN_SPLITTERDRAG] = 1;
  // With the veto set, the press itself must leave dragging at 0, so no move is needed to see the
  // refusal.
  QTest::mousePress(&f.View(), Qt::LeftButton, Qt::NoModifier, f.DividerPoint(first));
  EXPECT_EQ(f.View().dragging, 0);
  QTest::mouseRelease(&f.View(), Qt::LeftButton, Qt::NoModifier, f.DividerPoint(first));
}

TEST_F(OptionTreeViewTest, DoubleClickOnTheDividerFitsItToTheWidestLabel) {
  int widest = 0;
  for (OptionItem* item :
       {static_cast<OptionItem*>(first), static_cast<OptionItem*>(second), static_cast<OptionItem*>(third)})
    widest = std::max(widest, item->labelExtent.left() + item->labelExtent.width());
  ASSERT_GT(widest, 21);
  f.DoubleClick(f.DividerPoint(first));
  // The fit leaves 5 pixels between the right end of the widest label and the divider.
  EXPECT_EQ(f.Tree().dividerX, widest + 5);
}

TEST_F(OptionTreeViewTest, AutoSizeOfAnEmptyTreeGoesToTheMinimum) {
  // The fixture's item pointers refer to removed rows from here on, so the test goes on with rows
  // it adds itself.
  f.Tree().DeleteAllItems();
  f.DoubleClick(QPoint(300, 10));  // no row here: only the divider column counts, and there is none
  EXPECT_EQ(f.Tree().dividerX, 300);
  OptionItem* g = f.AddCategory("Only a category");
  (void)g;
  f.Tree().SetDivider(100);
  // A row that is no category offers the divider; with no labels the fit is the minimum of 16.
  OptionItem* blank = f.AddRow(g, "");
  f.DoubleClick(f.DividerPoint(blank));
  EXPECT_EQ(f.Tree().dividerX, 16);
}

TEST(OptionTreeViewLabels, ALabelTooWideEndsInDotsAndKeepsOneCharacter) {
  TreeFixture f;
  const QFontMetrics metrics(*OptionTreeFonts::Normal());
  const QString label = "Interrupt Enabled flags";
  // A label needs its own advance plus one pixel; at exactly that width it comes back uncut.
  EXPECT_EQ(OptionTreeView::ShortenLabel(label, metrics, 1 + metrics.horizontalAdvance(label)), label);
  const QString cut = OptionTreeView::ShortenLabel(label, metrics, metrics.horizontalAdvance(label) / 2);
  EXPECT_TRUE(cut.endsWith("...")) << cut.toStdString();
  EXPECT_TRUE(label.startsWith(cut.left(cut.size() - 3)));
  // The extra pixel counts for the shortened text too, dots included.
  EXPECT_LE(1 + metrics.horizontalAdvance(cut), metrics.horizontalAdvance(label) / 2);
  // Two pixels cannot hold even the dots, yet the first character is kept, so the result may be
  // wider than the space given.
  EXPECT_EQ(OptionTreeView::ShortenLabel(label, metrics, 2), "I...");
}

TEST_F(OptionTreeViewTest, CollapsingTheSelectedRowsCategoryDropsTheSelection) {
  f.Click(f.LabelPoint(second));
  EXPECT_EQ(f.Tree().selected, second);
  EXPECT_TRUE(second->isSelected);
  f.Recorder().received.clear();
  // The offset of 9 falls inside the box, which covers 5 to 12 below the top of the row.
  f.Click(QPoint(8, group->rowTop + 9));  // the expand box
  EXPECT_FALSE(group->isExpanded);
  EXPECT_EQ(f.Tree().selected, nullptr);
  EXPECT_FALSE(second->isSelected);
  // The owner is asked about the collapse first; the selection is dropped after that and reported
  // with a null item.
  ASSERT_EQ(f.Recorder().Codes(), (std::vector<int>{OTN_ITEMEXPANDING, OTN_SELCHANGED}));
  EXPECT_EQ(f.Recorder().received[1].item, nullptr);
  // The owner may keep a category as it is.
  f.Recorder().veto[OTN_ITEMEXPANDING] = 1;
  f.Click(QPoint(8, group->rowTop + 9));
  EXPECT_FALSE(group->isExpanded);
}

TEST_F(OptionTreeViewTest, ArrowKeysMoveOrToggleAndTabStartsEditsOnlyBelowCategories) {
  f.Click(f.LabelPoint(second));
  // From the last row of the first category, Left goes to the row above and Right comes back, so
  // leaf rows use these keys as plain movement.
  f.Key(Qt::Key_Left);  // no children: acts as Up
  EXPECT_EQ(f.Tree().selected, first);
  f.Key(Qt::Key_Right);  // acts as Down
  EXPECT_EQ(f.Tree().selected, second);
  f.Key(Qt::Key_Up);
  f.Key(Qt::Key_Up);
  EXPECT_EQ(f.Tree().selected, group);
  f.Key(Qt::Key_Left);  // an expanded category collapses
  EXPECT_FALSE(group->isExpanded);
  // The category itself stays visible when it collapses, so it keeps the selection, unlike a
  // selected child row.
  EXPECT_EQ(f.Tree().selected, group);
  f.Key(Qt::Key_Right);
  EXPECT_TRUE(group->isExpanded);

  // Tab on a category row moves nothing and edits nothing.
  f.Key(Qt::Key_Tab);
  EXPECT_EQ(f.Tree().selected, group);
  EXPECT_FALSE(first->Editor()->isVisible());

  f.Key(Qt::Key_Down);
  // Down has selected the first edit row; Tab moves on to the second and opens its editor in one
  // step.
  f.Key(Qt::Key_Tab);
  EXPECT_EQ(f.Tree().selected, second);
  EXPECT_EQ(second->isEditing, 1);
  EXPECT_TRUE(second->Editor()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), second->Editor());
  // Had the view taken End, the selection would have jumped to the last row and Return would not
  // reach this editor.
  f.Key(Qt::Key_End);  // the edit keeps its keys
  f.Key(Qt::Key_Return);
  EXPECT_FALSE(second->Editor()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), &f.View());
  f.Key(Qt::Key_Home);
  EXPECT_EQ(f.Tree().selected, group);
  f.Key(Qt::Key_End);
  EXPECT_EQ(f.Tree().selected, third);
}

TEST_F(OptionTreeViewTest, AClickInTheValueColumnEditsUnlessReadOnlyOrVetoed) {
  third->readOnly = 1;
  f.Click(f.ValuePoint(third));
  // A read-only row can still be selected; only the edit is withheld.
  EXPECT_EQ(f.Tree().selected, third);
  EXPECT_EQ(third->isEditing, 0);
  f.Recorder().veto[OTN_BEGINEDIT] = 1;
  f.Click(f.ValuePoint(first));
  EXPECT_EQ(first->isEditing, 0);
  // The veto must go before the same click can open the editor.
  f.Recorder().veto.clear();
  f.Click(f.ValuePoint(first));
  EXPECT_EQ(first->isEditing, 1);
  EXPECT_EQ(first->Editor()->geometry(), first->valueRect);
  // A click on another row ends the edit.
  f.Recorder().received.clear();
  f.Click(f.LabelPoint(second));
  EXPECT_EQ(first->isEditing, 0);
  EXPECT_EQ(f.Recorder().Count(OTN_ITEMCHANGED), 1);
  // A click below the rows clears the selection.
  f.Click(QPoint(30, 200));
  EXPECT_EQ(f.Tree().selected, nullptr);
  EXPECT_EQ(f.Recorder().received.back().code, OTN_SELCHANGED);
  EXPECT_EQ(f.Recorder().received.back().item, nullptr);
}

TEST_F(OptionTreeViewTest, DoubleClickOnACategoryLabelSelectsAndToggles) {
  // Categories start expanded, so one toggle leaves this one collapsed.
  f.DoubleClick(f.LabelPoint(other));
  EXPECT_EQ(f.Tree().selected, other);
  EXPECT_FALSE(other->isExpanded);
  // On the expand box the press toggles and the double click toggles back.
  f.Recorder().received.clear();
  f.DoubleClick(QPoint(8, other->rowTop + 9));
  EXPECT_FALSE(other->isExpanded);
  // Each of the two toggles asks the owner: collapsed goes to expanded on the press and back on
  // the double click.
  EXPECT_EQ(f.Recorder().Count(OTN_ITEMEXPANDING), 2);
}

TEST_F(OptionTreeViewTest, CursorsOverTheDividerAndTheExpandBoxes) {
  EXPECT_EQ(f.View().CursorAt(f.DividerPoint(first)), Qt::SplitHCursor);
  EXPECT_EQ(f.View().CursorAt(QPoint(8, group->rowTop + 9)), Qt::PointingHandCursor);
  EXPECT_EQ(f.View().CursorAt(f.LabelPoint(first)), Qt::ArrowCursor);
}

TEST_F(OptionTreeViewTest, ADisabledTreeIgnoresTheMouseAndTheKeyboard) {
  f.Tree().setEnabled(false);
  f.Click(f.ValuePoint(first));
  // Nothing was selected beforehand, so a null selection after the click and after the key shows
  // that neither got through.
  EXPECT_EQ(f.Tree().selected, nullptr);
  EXPECT_EQ(first->isEditing, 0);
  QTest::keyClick(&f.View(), Qt::Key_Down);
  EXPECT_EQ(f.Tree().selected, nullptr);
  f.Screenshot("OptionTree-disabled");
}

TEST_F(OptionTreeViewTest, TheOwnerMayKeepACategoryFromTheKeyboard) {
  f.Click(f.LabelPoint(group));
  f.Recorder().veto[OTN_ITEMEXPANDING] = 1;
  f.Key(Qt::Key_Left);  // vetoed: acts as Up, and there is nothing above
  EXPECT_TRUE(group->isExpanded);
  EXPECT_EQ(f.Tree().selected, group);
}

TEST_F(OptionTreeViewTest, TheTreeGoesAwayInTheMiddleOfAnEdit) {
  f.Click(f.ValuePoint(second));
  ASSERT_EQ(second->isEditing, 1);
  f.Recorder().received.clear();
  // The recorder is read after this, so it must outlive the tree, and the fixture's own teardown
  // has to cope with a tree that is already gone.
  delete &f.Tree();
  // The notify window hears nothing from a tree that is going away.
  EXPECT_TRUE(f.Recorder().received.empty());
}

TEST(OptionTreeViewScroll, ARangeShorterThanThePageKeepsThePositionAtZero) {
  TreeFixture f;
  OptionItem* g = f.AddCategory("G");
  f.AddRow(g, "A");
  // Two rows take 42 pixels, less than a page, so even a thumb position of 50 is clamped to 0.
  for (UINT code : {SB_LINEDOWN, SB_PAGEDOWN, SB_THUMBTRACK, SB_LINEUP}) {
    f.View().OnVScroll(code, 50);
    EXPECT_EQ(f.Tree().scrollPos, 0) << code;
  }
  EXPECT_EQ(g->rowTop, 0);
}

TEST(OptionTreeViewScroll, ScrollingClampsToTheRangeLessThePage) {
  TreeFixture f(0x19, QSize(300, 200));
  OptionItem* g = f.AddCategory("G");
  for (int i = 0; i < 30; ++i) f.AddRow(g, QString("Row %1").arg(i));
  // A page is one more than the client height. With a height of 200 it would be 201, and the 31
  // rows of 651 pixels would scroll to 651 - 201 = 450 at most.
  const int page = f.View().ClientRect().height() + 1;
  const int maximum = 31 * 21 - page;
  EXPECT_EQ(f.View().ScrollMaximum(), 31 * 21);
  EXPECT_TRUE(f.View().ScrollBar()->isVisible());
  f.View().OnVScroll(SB_LINEDOWN, 0);
  EXPECT_EQ(f.Tree().scrollPos, 21);
  f.View().OnVScroll(SB_PAGEDOWN, 0);
  EXPECT_EQ(f.Tree().scrollPos, 21 + page);
  // Thumb positions far outside the range, 10000 here and -5 below, are clamped to the nearest
  // end.
  f.View().OnVScroll(SB_THUMBTRACK, 10000);
  EXPECT_EQ(f.Tree().scrollPos, maximum);
  f.View().OnVScroll(SB_PAGEUP, 0);
  EXPECT_EQ(f.Tree().scrollPos, maximum - page);
  f.View().OnVScroll(SB_THUMBTRACK, -5);
  EXPECT_EQ(f.Tree().scrollPos, 0);
  // The wheel moves one line whatever its delta.
  QWheelEvent down(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&f.View(), &down);
  EXPECT_EQ(f.Tree().scrollPos, 21);
  // Scrolled by one row height, the category is just out of sight and its first child sits at the
  // top.
  EXPECT_EQ(f.View().ItemAt(QPoint(0, 0)), g->firstChild);
}

}  // namespace

/*
 * Drives an OptionTree through its public calls and checks the links and state of its items, its
 * geometry, and the notifications it sends. Most tests use a TreeFixture, whose recorder keeps the
 * OTN_ codes in order of arrival and can answer with a veto. The commit test builds its own window
 * because it needs a tree with an overridden hook. The fonts are shared by all live trees, so the
 * font tests also depend on no tree being left over from an earlier test.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "Extensions/OptionTree/OptionEditItem.h"
#include "Extensions/OptionTree/OptionInfoPane.h"
#include "Extensions/OptionTree/OptionTree.h"
#include "Extensions/OptionTree/OptionTreeFonts.h"
#include "Extensions/OptionTree/OptionTreeView.h"
#include "Extensions/OptionTree/tests/OptionTreeFixture.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace {

TEST(OptionTree, InsertNumbersItemsInOrderAndDeleteAllKeepsTheTreeUsable) {
  TreeFixture f;
  OptionTree& tree = f.Tree();
  // Inserting null gives null back and uses up no number: the first real item still gets id 1.
  EXPECT_EQ(tree.InsertItem(nullptr), nullptr);
  OptionItem* group = f.AddCategory("Group");
  OptionItem* a = f.AddRow(group, "A");
  OptionItem* b = f.AddRow(group, "B");
  EXPECT_EQ(group->id, 1);
  EXPECT_EQ(a->id, 2);
  EXPECT_EQ(b->id, 3);
  EXPECT_EQ(group->firstChild, a);
  EXPECT_EQ(a->nextSibling, b);
  EXPECT_TRUE(group->IsTopLevel());
  EXPECT_FALSE(a->IsTopLevel());
  EXPECT_EQ(f.Recorder().Count(OTN_ITEMINSERTED), 3);
  EXPECT_EQ(f.Recorder().lastControlId, 207u);

  // Deleting the selected item must also clear the tree's selection, which would otherwise point
  // to an item that is gone. The category's child list closes up, so that B becomes its first
  // child.
  tree.SetSelection(a);
  tree.DeleteItem(a);
  EXPECT_EQ(tree.selected, nullptr);
  EXPECT_EQ(group->firstChild, b);
  EXPECT_EQ(f.Recorder().received.back().code, OTN_ITEMDELETED);

  // Three notifications follow: one for the root with a null item, one for the group and one for
  // B, as A was deleted before.
  f.Recorder().received.clear();
  tree.DeleteAllItems();
  EXPECT_EQ(tree.root.firstChild, nullptr);
  // The deletion started at the root without an item, then one notification per item.
  ASSERT_EQ(f.Recorder().Codes(), (std::vector<int>{OTN_ITEMDELETED, OTN_ITEMDELETED, OTN_ITEMDELETED}));
  EXPECT_EQ(f.Recorder().received[0].item, nullptr);
  OptionItem* next = f.AddCategory("Again");
  // Numbering starts again after DeleteAllItems, but with 2, where a fresh tree gives 1.
  EXPECT_EQ(next->id, 2);
  EXPECT_EQ(tree.FindItem(2), next);
  EXPECT_EQ(tree.FindItem(99), nullptr);
}

TEST(OptionTree, ForEachItemSkipsDescendantsOfAZeroResultAndFindItemTakesTheLastOfAnId) {
  TreeFixture f;
  OptionItem* g1 = f.AddCategory("G1");
  OptionItem* a = f.AddRow(g1, "A");
  OptionItem* a1 = f.AddRow(a, "A1");
  OptionItem* g2 = f.AddCategory("G2");
  OptionItem* b = f.AddRow(g2, "B");
  std::vector<OptionItem*> visited;
  // A null start walks the whole tree without visiting the root, parents before their children.
  // The 0 returned for A keeps A1 from being visited but does not stop the walk; it does make the
  // overall result 0.
  int result = f.Tree().ForEachItem(nullptr, [&](OptionItem* item) {
    visited.push_back(item);
    return item == a ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(visited, (std::vector<OptionItem*>{g1, a, g2, b}));
  EXPECT_EQ(f.Tree().ForEachItem(nullptr, [](OptionItem*) { return 1; }), 1);
  // Both items now share id 77. The walk meets A1 before B, so the search has to return B.
  a1->id = 77;
  b->id = 77;
  EXPECT_EQ(f.Tree().FindItem(77), b);
}

TEST(OptionTree, MovingTheSelectionStopsAtTheEndsWithoutNotifying) {
  TreeFixture f;
  OptionItem* g = f.AddCategory("G");
  OptionItem* a = f.AddRow(g, "A");
  OptionItem* b = f.AddRow(g, "B");
  OptionTree& tree = f.Tree();
  EXPECT_EQ(tree.SelectNext(), g);  // nothing selected: the first row
  EXPECT_EQ(tree.SelectNext(), a);
  EXPECT_TRUE(a->isSelected);
  EXPECT_FALSE(g->isSelected);
  EXPECT_EQ(tree.SelectLastVisible(), b);
  f.Recorder().received.clear();
  // At the last row the call returns null and leaves the selection in place, so a null result does
  // not mean that nothing is selected.
  EXPECT_EQ(tree.SelectNext(), nullptr);
  EXPECT_EQ(tree.selected, b);
  EXPECT_EQ(tree.SelectFirstVisible(), g);
  f.Recorder().received.clear();
  EXPECT_EQ(tree.SelectPrevious(), nullptr);
  EXPECT_EQ(tree.selected, g);
  EXPECT_TRUE(f.Recorder().received.empty());
  EXPECT_EQ(tree.SelectNext(), a);
  // A move that succeeds sends a single notification, which carries the newly selected item.
  ASSERT_EQ(f.Recorder().Codes(), std::vector<int>{OTN_SELCHANGED});
  EXPECT_EQ(f.Recorder().received[0].item, a);
}

TEST(OptionTree, EnsureVisibleExpandsTheCollapsedCategoryAndScrollsToTheRow) {
  // The pane takes 50 of the 200 pixels, and twenty rows of 21 pixels need 420, so the last row
  // can be reached only by scrolling.
  TreeFixture f(0x19, QSize(400, 200));
  OptionItem* g = f.AddCategory("G");
  std::vector<OptionItem*> rows;
  for (int i = 0; i < 20; ++i) rows.push_back(f.AddRow(g, QString("Row %1").arg(i)));
  g->Expand(0);
  f.Tree().Repaint();
  EXPECT_FALSE(f.Tree().IsVisibleRow(rows[19]));
  // Selecting is enough: SetSelection expands the collapsed category and scrolls to the row.
  f.Tree().SetSelection(rows[19]);
  EXPECT_TRUE(g->isExpanded);
  EXPECT_TRUE(f.Tree().IsVisibleRow(rows[19]));
  // One row height of space stays under the row.
  const int viewHeight = f.View().ClientRect().height();
  // The target is the row's top plus two row heights minus the view height, limited to the largest
  // scroll position. A row at 400 in a view 150 high would give 400 + 42 - 150 = 292, if the limit
  // allows it.
  EXPECT_EQ(f.Tree().scrollPos,
            std::min(rows[19]->rowTop + 2 * 21 - viewHeight, f.View().ScrollMaximum() - (viewHeight + 1)));
  f.Tree().SetSelection(rows[0]);
  // Scrolling upwards puts the row's top exactly at the top of the view, with no spare row.
  EXPECT_EQ(f.Tree().scrollPos, rows[0]->rowTop);
}

TEST(OptionTree, NotificationsOnlyWithTheNotifyBitAndAWindowAndVetoesCount) {
  TreeFixture f;
  OptionItem* g = f.AddCategory("G");
  // The recorder now answers this code with 1, which SendNotify hands back to its caller as the
  // veto.
  f.Recorder().veto[OTN_ITEMEXPANDING] = 1;
  EXPECT_EQ(f.Tree().SendNotify(OTN_ITEMEXPANDING, g), 1);
  // Clearing the notify bit silences the tree although a window is given; the result 0 then means
  // no objection.
  f.Tree().SetNotify(0, &f.Recorder());
  EXPECT_EQ(f.Tree().options & OTS_NOTIFY, 0u);
  EXPECT_EQ(f.Tree().SendNotify(OTN_ITEMEXPANDING, g), 0);
  f.Tree().SetNotify(1, nullptr);
  EXPECT_EQ(f.Tree().SendNotify(OTN_ITEMEXPANDING, g), 0);
  // A window that takes no messages is no notify window.
  QWidget plain;
  f.Tree().SetNotify(1, &plain);
  EXPECT_EQ(f.Tree().SendNotify(OTN_ITEMEXPANDING, g), 0);
}

TEST(OptionTree, CommitActsOncePerEditAndCallsTheHookBeforeNotifying) {
  // Records the hook's calls, so that they can be compared with the notifications that reach the
  // recorder.
  struct HookTree : OptionTree {
    void OnItemChanged(OptionItem* item) override { changed.push_back(item); }
    std::vector<OptionItem*> changed;
  };
  // Qt needs an application object before the first widget is made, and this test has no fixture
  // to see to it.
  ztc::ui::testing::UiApplication();
  QWidget host;
  // The recorder must be declared after its parent: it is then destroyed first and leaves the
  // host's child list, so that the host does not delete an object on the stack.
  NotifyRecorder recorder(&host);
  auto* tree = new HookTree;
  tree->Create(kOptionTreeVisibleStyle, QRect(0, 0, 300, 200), &host, 5, 0x19);
  tree->SetNotify(1, &recorder);
  OptionItem* g = tree->InsertItem(new OptionItem);
  auto* edit = new OptionEditItem;
  tree->InsertItem(edit, g);
  edit->Create(0);
  edit->BeginEdit();
  EXPECT_EQ(edit->isEditing, 1);
  edit->Commit();
  // The first Commit has ended the edit, so this one finds none open and reports nothing.
  edit->Commit();
  EXPECT_EQ(edit->isEditing, 0);
  EXPECT_EQ(tree->changed, std::vector<OptionItem*>{edit});
  EXPECT_EQ(recorder.Count(OTN_ITEMCHANGED), 1);
  // An item outside any tree commits without telling anyone.
  OptionItem loose;
  loose.Commit();
  EXPECT_EQ(loose.committed, 1);
}

TEST(OptionTree, DividerStaysSixteenPixelsInsideTheTree) {
  TreeFixture f(0x19, QSize(400, 300));
  // In a tree 400 pixels wide the divider may lie from 16 to 400 - 16 = 384. Both limits are
  // allowed themselves: 384 stays, while 500 is brought back to 384.
  struct Case {
    int x, expected;
  } cases[] = {{0, 16}, {16, 16}, {150, 150}, {383, 383}, {384, 384}, {500, 384}};
  for (const Case& c : cases) {
    f.Tree().SetDivider(c.x);
    EXPECT_EQ(f.Tree().dividerX, c.expected) << c.x;
  }
}

TEST(OptionTree, LayoutGivesThePaneFiftyPixelsOnlyWithTheInfoPaneStyle) {
  TreeFixture withPane(0x19, QSize(400, 300));
  EXPECT_EQ(withPane.View().geometry(), QRect(0, 0, 400, 250));
  EXPECT_EQ(withPane.Tree().infoPane->geometry(), QRect(0, 250, 400, 50));
  EXPECT_TRUE(withPane.Tree().infoPane->isVisible());
  // The options differ from 0x19 in the lowest bit, which asks for the pane. Without it the pane
  // still exists but is hidden, and the view gets the full 300 pixels.
  TreeFixture without(0x18, QSize(400, 300));
  EXPECT_EQ(without.View().geometry(), QRect(0, 0, 400, 300));
  EXPECT_FALSE(without.Tree().infoPane->isVisible());
}

TEST(OptionTree, InfoPaneShowsTheSelectionOrTheHint) {
  // The hint needs its own option bit; the plain tree below has the pane without it and shows an
  // empty title.
  TreeFixture hinted(0x19 | OTS_INFOHINT);
  EXPECT_EQ(hinted.Tree().infoPane->Title(), "No Item Selected");
  EXPECT_EQ(hinted.Tree().infoPane->Text(), "Select an item to see its description.");
  OptionItem* g = hinted.AddCategory("Media Stream Format");
  OptionItem* row = hinted.AddRow(g, "Physical Connector");
  row->description = "Physical connector that video is sent out on";
  hinted.Tree().SetSelection(row);
  EXPECT_EQ(hinted.Tree().infoPane->Title(), "Physical Connector");
  EXPECT_EQ(hinted.Tree().infoPane->Text(), "Physical connector that video is sent out on");
  TreeFixture plain(0x19);
  EXPECT_EQ(plain.Tree().infoPane->Title(), "");
}

TEST(OptionTreeFonts, TreesShareOnePairThatGoesWithTheLast) {
  ztc::ui::testing::UiApplication();
  // A tree left alive by an earlier test would keep the fonts in existence and falsify all that
  // follows.
  ASSERT_EQ(OptionTreeFonts::LiveTrees(), 0);
  EXPECT_EQ(OptionTreeFonts::Normal(), nullptr);
  // Constructing a tree is enough to make the fonts; Create is not needed.
  auto first = std::make_unique<OptionTree>();
  const QFont* normal = OptionTreeFonts::Normal();
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(OptionTreeFonts::Bold()->weight(), QFont::Bold);
  auto second = std::make_unique<OptionTree>();
  EXPECT_EQ(OptionTreeFonts::Normal(), normal);
  first.reset();
  // The pointer stays the same while one tree remains, so the fonts are neither remade nor freed
  // when the first tree goes.
  EXPECT_EQ(OptionTreeFonts::Normal(), normal);
  second.reset();
  EXPECT_EQ(OptionTreeFonts::Normal(), nullptr);
  EXPECT_EQ(OptionTreeFonts::Bold(), nullptr);
}

// The fonts are made again from the system's menu font as it is then.
TEST(OptionTreeFonts, ANewPaletteMakesTheFontsAgain) {
  TreeFixture f;
  const QFont menu = QApplication::font("QMenu");
  QFont larger = menu;
  larger.setPointSize(menu.pointSize() + 7);
  QApplication::setFont(larger, "QMenu");
  // Changing the application's menu font does not by itself touch the tree's fonts.
  EXPECT_NE(OptionTreeFonts::Normal()->pointSize(), larger.pointSize());
  QPalette palette = f.Tree().palette();
  // The colour has to differ from the old one, as Qt reports no change for an equal palette.
  palette.setColor(QPalette::Base, Qt::yellow);
  f.Tree().setPalette(palette);
  // The fonts have been remade by now, so the menu font can go back at once. Doing it before the
  // ASSERT restores it for later tests even if this one stops there.
  QApplication::setFont(menu, "QMenu");
  ASSERT_NE(OptionTreeFonts::Normal(), nullptr);
  EXPECT_EQ(OptionTreeFonts::Normal()->pointSize(), larger.pointSize());
  EXPECT_EQ(OptionTreeFonts::Bold()->pointSize(), larger.pointSize());
  EXPECT_EQ(OptionTreeFonts::LiveTrees(), 1);
}

TEST(OptionTreeFonts, FaceNameOfWesternCharacterSets) {
  // For character sets 0 to 2 the choice is Tahoma if installed, whatever its case in the family
  // list, and MS Sans Serif otherwise. For 128 the menu's own face stays, even with Tahoma
  // installed.
  struct Case {
    int charset;
    QStringList families;
    const char* expected;
  } cases[] = {
      {0, {"DejaVu Sans"}, "MS Sans Serif"},
      {1, {"DejaVu Sans", "tahoma"}, "Tahoma"},
      {2, {"TAHOMA"}, "Tahoma"},
      {128, {"Tahoma"}, "Menu Face"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OptionTreeFonts::ChooseFaceName("Menu Face", c.charset, c.families), c.expected) << c.charset;
}

}  // namespace

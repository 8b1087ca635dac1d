/*
 * Checks at run time that an edit gives back the number it was set to in hexadecimal, and at
 * compile time that OptionEditItem has no GetDecimal here.
 */
#include <gtest/gtest.h>

#include "Extensions/OptionTree/OptionComboItem.h"
#include "Extensions/OptionTree/OptionEditItem.h"
#include "Extensions/OptionTree/OptionTree.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

// Holds when the call compiles. Going through the template parameter turns a missing member into
// false instead of a compile error.
template <class Edit>
concept ReadsDecimal = requires(const Edit& edit, int& value) {
  edit.GetDecimal(value);
};

// The render extension's copy of the tree: hexadecimal edits and drop-down lists only.
TEST(OptionTreeHexOnly, EditsReadHexadecimal) {
  ztc::ui::testing::UiApplication();
  QWidget host;
  auto* tree = new OptionTree;
  ASSERT_EQ(tree->Create(kOptionTreeVisibleStyle, QRect(0, 0, 300, 200), &host, 206, 0x19), 1);
  OptionItem* group = tree->InsertItem(new OptionItem);
  auto* edit = new OptionEditItem;
  tree->InsertItem(edit, group);
  ASSERT_EQ(edit->Create(0), 1);
  edit->SetHex16(0x4000);
  DWORD value = 0;
  EXPECT_EQ(edit->GetHex(value), 1);
  EXPECT_EQ(value, 0x4000u);
  static_assert(!ReadsDecimal<OptionEditItem>);
}

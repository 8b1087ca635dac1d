#pragma once
// A page of a board settings extension opened in the property page frame on a fake board, with its message
// boxes scripted; the tree and its items are found by id.

#include <QTabWidget>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Extensions/Common/tests/FakeBoardSettings.h"
#include "Extensions/OptionTree/OptionComboItem.h"
#include "Extensions/OptionTree/OptionEditItem.h"
#include "Extensions/OptionTree/OptionTree.h"
#ifndef OPTIONTREE_HEX_EDITS_ONLY
#include "Extensions/OptionTree/OptionCheckItem.h"  // the tree with hex edits only has no check boxes
#endif
#include "Platform/Com/ComApi.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Tools/PropertyPageHost/PropertyPageFrame.h"

// The bytes of records, so that a comparison shows where they differ.
template <typename... Records>
std::vector<BYTE> RecordBytes(const std::tuple<Records...>& records) {
  std::vector<BYTE> bytes;
  std::apply(
      [&bytes](const auto&... record) {
        (bytes.insert(bytes.end(), reinterpret_cast<const BYTE*>(&record),
                      reinterpret_cast<const BYTE*>(&record) + sizeof record),
         ...);
      },
      records);
  return bytes;
}

class PageFixture {
 public:
  PageFixture(const CLSID& page, com::CreateInstanceFunction create);
  ~PageFixture();

  FakeBoardSettings board;
  ztc::ui::MessageBoxScript boxes;

  HRESULT Open();
  PropertyPageFrame& Frame() { return *frame_; }
  QWidget* PageWidget();
  // The tree on the page, null when there is none.
  OptionTree* Tree();
  OptionItem* Item(int id);
  OptionComboItem* List(int id) { return dynamic_cast<OptionComboItem*>(Item(id)); }
  OptionEditItem* Edit(int id) { return dynamic_cast<OptionEditItem*>(Item(id)); }
#ifndef OPTIONTREE_HEX_EDITS_ONLY
  OptionCheckItem* Check(int id) { return dynamic_cast<OptionCheckItem*>(Item(id)); }
#endif
  // Ids of the top-level rows, in order.
  std::vector<int> Groups();
  // Makes the item's value the given one as a user's edit would and commits it.
  void Type(int id, const QString& text);
  void Choose(int id, int value);
  // The values that do not fit the value columns of their rows in the tree's font: every entry of a list
  // (any may be chosen), the text of an edit and the state texts of a check box.
  std::vector<std::string> CutValues();
  // Clicks the row's label or its value column in the tree's view, as the user does.
  void ClickLabel(int id);
  void ClickValue(int id);
  // Clicks the frame's OK button.
  void PressOk();
  bool ApplyEnabled();
  HRESULT Apply();
  void Screenshot(const std::string& name);

  // The page's tree of that class reads back, with no edit, the very records it was built from (the tree's
  // copies named by the members, in ReadBack's order).
  template <typename TreeClass, typename... Records>
  void ExpectReadBackAsBuilt(Records TreeClass::*... copies) {
    auto* tree = dynamic_cast<TreeClass*>(Tree());
    ASSERT_NE(tree, nullptr);
    const std::tuple<Records...> built(tree->*copies...);
    std::tuple<Records...> read{};
    std::apply([tree](auto&... records) { tree->ReadBack(records...); }, read);
    EXPECT_EQ(RecordBytes(read), RecordBytes(built));
  }

 private:
  DWORD cookie_;
  std::unique_ptr<PropertyPageFrame> frame_;
};

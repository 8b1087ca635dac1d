#include "Extensions/Common/tests/PageFixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "Extensions/OptionTree/OptionTreeFonts.h"
#include "Extensions/OptionTree/OptionTreeView.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

PageFixture::PageFixture(const CLSID& page, com::CreateInstanceFunction create) : board(page) {
  ztc::ui::testing::UiApplication();
  cookie_ = com::RegisterBuiltInClass(page, create);
  frame_ = std::make_unique<PropertyPageFrame>();
}

PageFixture::~PageFixture() {
  frame_.reset();
  CoRevokeClassObject(cookie_);
}

HRESULT PageFixture::Open() {
  HRESULT hr = frame_->Open(board.Unknown());
  // Shown and active, as a frame the user works in: the focus moves between its controls.
  frame_->show();
  frame_->activateWindow();
  QApplication::setActiveWindow(frame_.get());
  (void)QTest::qWaitForWindowActive(frame_.get());
  return hr;
}

QWidget* PageFixture::PageWidget() {
  return frame_->Tabs()->count() > 0 ? frame_->Tabs()->widget(0) : nullptr;
}

OptionTree* PageFixture::Tree() {
  QWidget* page = PageWidget();
  if (page == nullptr) return nullptr;
  for (QWidget* widget : page->findChildren<QWidget*>())
    if (auto* tree = dynamic_cast<OptionTree*>(widget)) return tree;
  return nullptr;
}

OptionItem* PageFixture::Item(int id) {
  OptionTree* tree = Tree();
  return tree != nullptr ? tree->FindItem(id) : nullptr;
}

std::vector<int> PageFixture::Groups() {
  std::vector<int> ids;
  if (OptionTree* tree = Tree())
    for (OptionItem* item = tree->root.firstChild; item != nullptr; item = item->nextSibling)
      ids.push_back(item->id);
  return ids;
}

void PageFixture::Type(int id, const QString& text) {
  OptionEditItem* edit = Edit(id);
  if (edit == nullptr) return;
  edit->BeginEdit();
  edit->SetText(text);
  edit->Commit();
}

void PageFixture::Choose(int id, int value) {
  OptionComboItem* list = List(id);
  if (list == nullptr) return;
  list->BeginEdit();
  list->SelectValue(value);
  list->Commit();
}

namespace {

// A point in the row of the item, in the view's coordinates; the row is scrolled into view first.
QPoint RowPoint(OptionTree& tree, OptionItem* item, bool value) {
  tree.EnsureVisible(item);
  tree.Repaint();
  const QRect& row = item->valueRect;
  return value ? QPoint(row.left() + 8, row.center().y())
               : QPoint(OptionTreeView::kColumnWidth + 8, row.center().y());
}

}  // namespace

std::vector<std::string> PageFixture::CutValues() {
  std::vector<std::string> cut;
  OptionTree* tree = Tree();
  if (tree == nullptr || OptionTreeFonts::Normal() == nullptr) return cut;
  tree->Repaint();
  const QFontMetrics metrics(*OptionTreeFonts::Normal());
  // Rows under a collapsed category are laid out when it opens; they are seen then.
  tree->ForEachItem(nullptr, [&](OptionItem* item) {
    if (!tree->IsVisibleRow(item)) return 1;
    QStringList texts;
    if (auto* list = dynamic_cast<OptionComboItem*>(item)) {
      for (int i = 0; i < list->List()->count(); ++i) texts << list->List()->itemText(i);
    } else if (auto* edit = dynamic_cast<OptionEditItem*>(item)) {
      texts << edit->DisplayText();
    }
#ifndef OPTIONTREE_HEX_EDITS_ONLY
    if (auto* box = dynamic_cast<OptionCheckItem*>(item))
      texts << box->Window()->checkedText << box->Window()->uncheckedText;
#endif
    for (const QString& text : texts)
      if (metrics.horizontalAdvance(text) > item->valueRect.width())
        cut.push_back((item->label + ": " + text).toStdString());
    return 1;
  });
  return cut;
}

void PageFixture::ClickLabel(int id) {
  OptionTree* tree = Tree();
  OptionItem* item = Item(id);
  if (tree == nullptr || item == nullptr) return;
  QTest::mouseClick(tree->view, Qt::LeftButton, Qt::NoModifier, RowPoint(*tree, item, false));
}

void PageFixture::ClickValue(int id) {
  OptionTree* tree = Tree();
  OptionItem* item = Item(id);
  if (tree == nullptr || item == nullptr) return;
  QTest::mouseClick(tree->view, Qt::LeftButton, Qt::NoModifier, RowPoint(*tree, item, true));
}

void PageFixture::PressOk() {
  QTest::mouseClick(frame_->OkButton(), Qt::LeftButton);
}

bool PageFixture::ApplyEnabled() {
  return frame_->ApplyButton()->isEnabled();
}

HRESULT PageFixture::Apply() {
  return frame_->ApplyAll();
}

void PageFixture::Screenshot(const std::string& name) {
  const std::filesystem::path folder = ztc::testing::BinaryDir().parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  frame_->grab().save(QString::fromStdString((folder / (name + ".png")).string()));
}

/*
 * Builds a shown host window holding a tree and a notification recorder, and supplies rows, points
 * and input for the tests. The Add functions insert an item before creating its editor, since
 * Create fails without an owner, and repaint afterwards so that the row positions used by the
 * point functions are current. Clicks go to the view, whereas keys go to whichever widget has the
 * focus, so an open editor receives them.
 */
#include "Extensions/OptionTree/tests/OptionTreeFixture.h"

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "Extensions/OptionTree/OptionComboItem.h"
#include "Extensions/OptionTree/OptionEditItem.h"
#include "Extensions/OptionTree/OptionTreeView.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

LRESULT NotifyRecorder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NOTIFY) return 0;
  const auto* notify = reinterpret_cast<const NMOPTIONTREE*>(lParam);
  const int code = static_cast<int>(notify->hdr.code);
  // Recorded before the veto is looked up, so vetoed notifications count too. The item is kept as
  // a bare pointer: after a deletion it may no longer be followed.
  received.push_back({code, notify->item});
  lastControlId = wParam;
  auto found = veto.find(code);
  return found == veto.end() ? 0 : found->second;
}

std::vector<int> NotifyRecorder::Codes() const {
  std::vector<int> codes;
  for (const Notification& n : received) codes.push_back(n.code);
  return codes;
}

int NotifyRecorder::Count(int code) const {
  int count = 0;
  for (const Notification& n : received) count += n.code == code ? 1 : 0;
  return count;
}

TreeFixture::TreeFixture(DWORD options, QSize size) {
  // Qt needs the application object before the first widget is made.
  ztc::ui::testing::UiApplication();
  host_ = std::make_unique<QWidget>();
  // The tree sits at (10, 10), so 20 extra pixels leave a margin of 10 on every side.
  host_->resize(size.width() + 20, size.height() + 20);
  recorder_ = new NotifyRecorder(host_.get());
  tree_ = new OptionTree;
  tree_->Create(kOptionTreeVisibleStyle, QRect(QPoint(10, 10), size), host_.get(), 207, options);
  tree_->SetNotify(1, recorder_);
  host_->show();
  // Qt reports a focus widget only in an active window, so the focus tests depend on this
  // activation and the wait for it.
  host_->activateWindow();
  QApplication::setActiveWindow(host_.get());
  (void)QTest::qWaitForWindowActive(host_.get());
}

TreeFixture::~TreeFixture() = default;

OptionTreeView& TreeFixture::View() {
  return *tree_->view;
}

OptionItem* TreeFixture::AddCategory(const QString& label) {
  OptionItem* item = tree_->InsertItem(new OptionItem);
  item->label = label;
  item->Expand(1);
  tree_->UpdateScrollRange();
  tree_->Repaint();
  return item;
}

OptionItem* TreeFixture::AddRow(OptionItem* parent, const QString& label) {
  OptionItem* item = tree_->InsertItem(new OptionItem, parent);
  item->label = label;
  tree_->Repaint();
  return item;
}

OptionEditItem* TreeFixture::AddEdit(OptionItem* parent, const QString& label, DWORD style) {
  auto* item = new OptionEditItem;
  tree_->InsertItem(item, parent);
  item->label = label;
  item->Create(style);
  tree_->Repaint();
  return item;
}

OptionComboItem* TreeFixture::AddCombo(OptionItem* parent, const QString& label,
                                       std::initializer_list<UINT> entries) {
  // AddEntry takes its text from the current string table, so the scope has to last until the loop
  // is done.
  ModuleStateScope module(TestStrings());
  auto* item = new OptionComboItem;
  tree_->InsertItem(item, parent);
  item->label = label;
  item->Create();
  for (UINT id : entries) item->AddEntry(id);
  tree_->Repaint();
  return item;
}

QPoint TreeFixture::LabelPoint(const OptionItem* item) {
  // x = 30 lies right of the 16-pixel expand-box column. Rows are placed in scrolled content,
  // hence the subtraction: a row 21 high with its top at 21 gives y = 31 when unscrolled.
  return QPoint(30, item->rowTop - tree_->scrollPos + item->rowHeight / 2);
}

QPoint TreeFixture::ValuePoint(const OptionItem* item) {
  return QPoint(tree_->dividerX + 20, item->rowTop - tree_->scrollPos + item->rowHeight / 2);
}

QPoint TreeFixture::DividerPoint(const OptionItem* item) {
  return QPoint(tree_->dividerX, item->rowTop - tree_->scrollPos + item->rowHeight / 2);
}

void TreeFixture::Click(QPoint point) {
  QTest::mouseClick(tree_->view, Qt::LeftButton, Qt::NoModifier, point);
}

void TreeFixture::DoubleClick(QPoint point) {
  QTest::mouseDClick(tree_->view, Qt::LeftButton, Qt::NoModifier, point);
}

void TreeFixture::Key(int key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : tree_->view;
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void TreeFixture::Screenshot(const std::string& name) {
  const std::filesystem::path folder = ztc::testing::BinaryDir().parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  host_->grab().save(QString::fromStdString((folder / (name + ".png")).string()));
}

const StringTable& TestStrings() {
  // Static, because a ModuleStateScope keeps only a pointer to the table.
  static const StringTable table{{100, "First"}, {101, "Second"}, {102, "A much longer third entry text"}};
  return table;
}

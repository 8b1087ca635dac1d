/*
 * Keeps a linked tree of heap-allocated rows under an embedded root item and coordinates the two
 * child widgets that display it. Changes to rows, selection or layout end in Repaint, which has
 * the view rebuild the chain from firstVisible through nextVisible; keyboard-style moves and
 * EnsureVisible read that chain, so they depend on a recent layout. Selection moves funnel through
 * SelectMovedTo, and notifications through SendNotify, a synchronous call into the notify window.
 * Until Create has made the view, layout and notifications do nothing, though items can already be
 * inserted.
 */
#include "Extensions/OptionTree/OptionTree.h"

#include <QEvent>
#include <vector>

#include "Extensions/OptionTree/OptionInfoPane.h"
#include "Extensions/OptionTree/OptionTreeFonts.h"
#include "Extensions/OptionTree/OptionTreeView.h"
#include "Platform/Ui/DialogControls.h"

OptionTree::OptionTree() {
  OptionTreeFonts::AddTree();
}

OptionTree::~OptionTree() {
  // The notify window may be going away with this tree: it hears nothing more.
  options &= ~OTS_NOTIFY;
  // Deleting items still lays out the child view, which lives until the QWidget base destructor
  // runs. The shared fonts are therefore given up only afterwards.
  DeleteAllItems();
  OptionTreeFonts::RemoveTree();
}

BOOL OptionTree::Create(DWORD style, const QRect& rect, QWidget* parent, int controlId, DWORD treeOptions) {
  if (IsCreated()) return FALSE;
  options = treeOptions;
  controlId_ = controlId;
  setParent(parent);
  SetDlgCtrlID(this, controlId);
  setGeometry(rect);
  setVisible((style & kOptionTreeVisibleStyle) != 0);

  // The pane must exist before view is set: Layout uses infoPane unchecked as soon as view is
  // non-null.
  infoPane = new OptionInfoPane(this);
  SetDlgCtrlID(infoPane, kInfoPaneId);
  infoPane->setGeometry(0, 0, rect.width(), rect.height());
  view = new OptionTreeView;
  view->Create(QRect(0, 0, rect.width(), rect.height()), this, kViewId);
  infoPane->setVisible((options & OTS_INFOPANE) != 0);
  view->show();
  Layout();
  show();
  Repaint();
  return TRUE;
}

void OptionTree::SetNotify(BOOL on, QWidget* window) {
  notifyWindow = window;
  // Only the value 1 turns notifications on; any other value, nonzero included, turns them off.
  if (on == 1)
    options |= OTS_NOTIFY;
  else
    options &= ~OTS_NOTIFY;
  Layout();
  Repaint();
}

// Appends item as the last child of parentItem, or of the root when that is null. The tree takes
// ownership and later frees the item with delete, so it must come from new. The notification goes
// out before the scroll range and visible rows take the new item in.
OptionItem* OptionTree::InsertItem(OptionItem* item, OptionItem* parentItem) {
  if (item == nullptr) return nullptr;
  OptionItem* into = parentItem != nullptr ? parentItem : &root;
  OptionItem** link = &into->firstChild;
  while (*link != nullptr) link = &(*link)->nextSibling;
  *link = item;
  item->nextSibling = nullptr;
  item->id = ++idCounter;
  item->parent = into;
  item->owner = this;
  SendNotify(OTN_ITEMINSERTED, item);
  UpdateScrollRange();
  Repaint();
  return item;
}

void OptionTree::DeleteItem(OptionItem* item) {
  DeleteOne(item != nullptr ? item : &root, item == nullptr);
}

void OptionTree::DeleteOne(OptionItem* item, bool startedAtRoot) {
  // Dropped before the notification, so its handler finds no visible chain that still runs through
  // the rows being deleted.
  firstVisible = nullptr;
  SendNotify(OTN_ITEMDELETED, startedAtRoot ? nullptr : item);
  // Each recursive call unlinks its own item, so firstChild advances until the list is empty and
  // descendants are freed before their parent.
  while (item->firstChild != nullptr) {
    DeleteOne(item->firstChild, false);
    UpdateScrollRange();
    Repaint();
  }
  // Unlinking comes before the selection is cleared, because SetSelection repaints and a still
  // linked item would be laid out again just before its deletion.
  if (item->parent != nullptr) {
    OptionItem** link = &item->parent->firstChild;
    while (*link != nullptr && *link != item) link = &(*link)->nextSibling;
    if (*link == item) *link = item->nextSibling;
    item->parent = nullptr;
    item->nextSibling = nullptr;
  }
  // The root is a member of the tree, not a heap object, so it is emptied but never deleted.
  if (item == &root) return;
  if (item == selected) SetSelection(nullptr);
  item->DestroyEditor();
  delete item;
}

void OptionTree::DeleteAllItems() {
  DeleteItem(nullptr);
  UpdateScrollRange();
  Repaint();
  // InsertItem increments before assigning, so the next item gets id 2, whereas the first one in a
  // new tree gets 1.
  idCounter = 1;
}

int OptionTree::ForEachItem(OptionItem* start, const std::function<int(OptionItem*)>& callback) {
  std::function<int(OptionItem*)> walk = [&](OptionItem* item) {
    int result = 1;
    if (item != &root && callback(item) == 0) return 0;
    for (OptionItem* child = item->firstChild; child != nullptr;) {
      // The sibling is read before the child is walked, so a callback may delete the item it was
      // given, provided it returns 0 and the walk doesn't touch that item again.
      OptionItem* next = child->nextSibling;
      if (walk(child) == 0) result = 0;
      child = next;
    }
    return result;
  };
  return walk(start != nullptr ? start : &root);
}

OptionItem* OptionTree::FindItem(int itemId) {
  OptionItem* found = nullptr;
  ForEachItem(nullptr, [&](OptionItem* item) {
    if (item->id == itemId) found = item;
    return 1;
  });
  return found;
}

void OptionTree::CommitEdits() {
  std::vector<OptionItem*> open;
  ForEachItem(nullptr, [&open](OptionItem* item) {
    if (item->isEditing != 0) open.push_back(item);
    return 1;
  });
  // Commits run after the walk has finished, so handlers they trigger don't act in the middle of
  // the traversal.
  for (OptionItem* item : open) item->Commit();
}

// Moves the pointer and scrolls to the item, but neither updates the rows' own selected state nor
// sends OTN_SELCHANGED; SelectMovedTo does both.
void OptionTree::SetSelection(OptionItem* item) {
  selected = item;
  if (item != nullptr) EnsureVisible(item);
  Repaint();
}

bool OptionTree::IsVisibleRow(const OptionItem* item) const {
  for (const OptionItem* row = firstVisible; row != nullptr; row = row->nextVisible)
    if (row == item) return true;
  return false;
}

// Callers record before ahead of the move, so a notification goes out only on a real change. With
// a null target, as from SelectNext on the last row, the current selection stays and is applied
// again silently.
void OptionTree::SelectMovedTo(OptionItem* target, OptionItem* before) {
  if (target != nullptr) SetSelection(target);
  if (selected != nullptr) {
    ForEachItem(nullptr, [](OptionItem* item) {
      item->Select(0);
      return 1;
    });
    selected->Select(1);
  }
  if (selected != before && (options & OTS_NOTIFY) != 0) SendNotify(OTN_SELCHANGED, selected);
}

OptionItem* OptionTree::SelectFirstVisible() {
  OptionItem* before = selected;
  OptionItem* target = firstVisible;
  SelectMovedTo(target, before);
  return target;
}

OptionItem* OptionTree::SelectLastVisible() {
  OptionItem* before = selected;
  OptionItem* target = firstVisible;
  while (target != nullptr && target->nextVisible != nullptr) target = target->nextVisible;
  SelectMovedTo(target, before);
  return target;
}

OptionItem* OptionTree::SelectPrevious() {
  OptionItem* before = selected;
  OptionItem* target = nullptr;
  if (selected == nullptr) {
    for (target = firstVisible; target != nullptr && target->nextVisible != nullptr;)
      target = target->nextVisible;
  } else {
    // The visible chain is linked forwards only, so the predecessor is searched for from the top.
    // The first row, or a selection that isn't visible, yields null.
    for (OptionItem* row = firstVisible; row != nullptr; row = row->nextVisible) {
      if (row->nextVisible == selected) {
        target = row;
        break;
      }
    }
  }
  SelectMovedTo(target, before);
  return target;
}

OptionItem* OptionTree::SelectNext() {
  OptionItem* before = selected;
  OptionItem* target = nullptr;
  if (selected == nullptr)
    target = firstVisible;
  else if (IsVisibleRow(selected))
    target = selected->nextVisible;
  SelectMovedTo(target, before);
  return target;
}

void OptionTree::SetDivider(int x) {
  int divider = x > 16 ? x : 16;
  const QRect client = rect();
  // In a client 400 wide the divider stays within 16 to 384. This bound is applied last, so it
  // wins in a narrow client: at width 20 the result is 4.
  if (!client.isEmpty() && divider >= client.width() - 16) divider = client.width() - 16;
  dividerX = divider;
  Repaint();
}

void OptionTree::EnsureVisible(OptionItem* item) {
  if (item == nullptr || view == nullptr) return;
  if (!IsVisibleRow(item)) {
    for (OptionItem* ancestor = item->parent; ancestor != nullptr && ancestor != &root;
         ancestor = ancestor->parent)
      ancestor->Expand(1);
    UpdateScrollRange();
    Repaint();
  }
  if (!IsVisibleRow(item)) return;
  QRect area = view->ClientRect();
  area.translate(0, scrollPos);
  // Shortened by one row so that a top-left corner inside the area means the whole row shows. With
  // height 200, scrollPos 0 and 21-pixel rows, tops up to 178 need no scrolling; a top of 189
  // scrolls to 189 + 42 - 200 = 31, leaving one row of space beneath.
  area.setBottom(area.bottom() - item->rowHeight);
  if (area.contains(QPoint(item->rowLeft, item->rowTop))) return;
  if (item->rowTop < scrollPos)
    view->ScrollTo(item->rowTop);
  else
    view->ScrollTo(item->rowTop + 2 * item->rowHeight - view->ClientRect().height());
}

void OptionTree::OnItemChanged(OptionItem*) {}

void OptionTree::UpdateScrollRange() {
  if (view != nullptr) view->UpdateScrollRange();
}

void OptionTree::RepositionEditors() {
  if (view != nullptr) view->RepositionEditors();
}

void OptionTree::Repaint() {
  if (view != nullptr) {
    view->Relayout();
    view->update();
  }
  if (infoPane != nullptr) infoPane->update();
}

LRESULT OptionTree::SendNotify(int code, OptionItem* item) {
  // notifyWindow is a QPointer, so it reads as null once that window has been destroyed.
  if (!IsCreated() || (options & OTS_NOTIFY) == 0 || notifyWindow.isNull()) return 0;
  auto* target = dynamic_cast<WindowMessageTarget*>(notifyWindow.data());
  if (target == nullptr) return 0;
  // The message lives on the stack, so a handler must not keep the pointer after returning.
  NMOPTIONTREE message{{this, static_cast<ULONG_PTR>(controlId_), static_cast<UINT>(code)}, item};
  return target->WindowProc(WM_NOTIFY, static_cast<WPARAM>(controlId_), reinterpret_cast<LPARAM>(&message));
}

void OptionTree::OnSysColorChange() {
  OptionTreeFonts::Recreate();
  Repaint();
}

void OptionTree::Layout() {
  const int w = width();
  const int h = height();
  if (w <= 0 || h <= 0 || view == nullptr) return;
  int listHeight = h;
  if ((options & OTS_INFOPANE) != 0) {
    infoPane->setGeometry(0, h - kInfoPaneHeight, w, kInfoPaneHeight);
    listHeight = h - kInfoPaneHeight;
  }
  view->setGeometry(0, 0, w, listHeight);
  Repaint();
}

void OptionTree::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void OptionTree::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) Repaint();
  // The system's colours changed: the shared fonts are made again from the system's menu font.
  if (event->type() == QEvent::PaletteChange && IsCreated()) OnSysColorChange();
}

void OptionTree::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  Repaint();
}

void OptionTree::paintEvent(QPaintEvent*) {
  // The view and the description pane paint the whole client area.
}

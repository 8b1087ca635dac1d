#pragma once
// An owner-drawn property tree: labelled rows under bold category rows, an editor shown in the value column
// of the row being edited, and a description pane underneath. The tree holds the items, their ids,
// selection and expansion and sends notifications to its owner; the rows are painted and driven by its view.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "Extensions/OptionTree/OptionItem.h"
#include "Extensions/OptionTree/OptionTreeNotify.h"

class OptionTreeView;
class OptionInfoPane;

// The visible bit of a window style.
inline constexpr DWORD kOptionTreeVisibleStyle = 0x10000000;

class OptionTree : public QWidget {
 public:
  static constexpr int kInfoPaneHeight = 50;
  static constexpr int kInfoPaneId = 65535;
  static constexpr int kViewId = 30000;

  OptionTree();
  ~OptionTree() override;

  // Makes the window a child of parent at rect with its description pane and view; FALSE when it exists.
  BOOL Create(DWORD style, const QRect& rect, QWidget* parent, int controlId, DWORD options);
  bool IsCreated() const { return view != nullptr; }
  int ControlId() const { return controlId_; }

  void SetNotify(BOOL on, QWidget* window);
  OptionItem* InsertItem(OptionItem* item, OptionItem* parentItem = nullptr);
  void DeleteItem(OptionItem* item);
  void DeleteAllItems();
  OptionItem* FindItem(int itemId);
  // Depth-first, parent before children, from start (root when null); root itself is not passed. A zero
  // result skips that item's descendants and makes the walk report 0.
  int ForEachItem(OptionItem* start, const std::function<int(OptionItem*)>& callback);
  void SetSelection(OptionItem* item);
  OptionItem* GetSelected() const { return selected; }
  OptionItem* SelectFirstVisible();
  OptionItem* SelectLastVisible();
  OptionItem* SelectPrevious();
  OptionItem* SelectNext();
  void SetDivider(int x);
  void EnsureVisible(OptionItem* item);
  bool IsVisibleRow(const OptionItem* item) const;
  // Called by Commit before OTN_ITEMCHANGED.
  virtual void OnItemChanged(OptionItem* item);
  // Commits every edit still open (the owner applies what the tree shows).
  void CommitEdits();

  // Provided by the view.
  void UpdateScrollRange();
  void RepositionEditors();
  // Lays the rows out at once (rebuilding the visible list) and schedules a paint of both children.
  void Repaint();

  // Sends WM_NOTIFY; 0 (no veto) when notifications are off or there is no notify window.
  LRESULT SendNotify(int code, OptionItem* item);
  void OnSysColorChange();
  OptionItem* Root() { return &root; }

  DWORD options = 0;
  OptionInfoPane* infoPane = nullptr;
  OptionItem root;
  OptionItem* firstVisible = nullptr;
  OptionItem* selected = nullptr;
  int dividerX = 300;
  int scrollPos = 0;
  OptionTreeView* view = nullptr;
  int idCounter = 0;
  QPointer<QWidget> notifyWindow;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Layout();
  void DeleteOne(OptionItem* item, bool startedAtRoot);
  void SelectMovedTo(OptionItem* target, OptionItem* before);
  int controlId_ = 0;
};

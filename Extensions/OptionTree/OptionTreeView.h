#pragma once
// The scrolling list inside an OptionTree: paints the rows in two columns (labels left of the divider,
// values right of it), keeps the vertical scroll bar in step, lets the user drag or auto-size the divider and
// turns mouse and keyboard input into selection, expansion and the start of edits.

#include <QCursor>
#include <QWidget>

#include "Platform/Base/WinTypes.h"

class OptionItem;
class OptionTree;
class QPainter;
class QScrollBar;

class OptionTreeView : public QWidget {
 public:
  enum class Hit { Label, Divider, ExpandBox, Value, Nothing };
  static constexpr int kColumnWidth = 16;  // the expand-box column
  static constexpr int kLineStep = 21;

  OptionTreeView();
  ~OptionTreeView() override;

  void Create(const QRect& rect, OptionTree* parent, int controlId);
  void UpdateScrollRange();
  void RepositionEditors();
  OptionItem* ItemAt(QPoint point) const;
  Hit HitTest(QPoint point) const;
  void DropHiddenSelection();
  // WM_VSCROLL with an SB_ code and, for SB_THUMBTRACK, the thumb position.
  void OnVScroll(UINT code, int position);
  // Moves to the position, clamped to the scroll range.
  void ScrollTo(int position);
  // The area the rows are drawn in: the view less its scroll bar.
  QRect ClientRect() const;
  // Lays the rows out as a paint would, rebuilding the tree's visible list, without drawing.
  void Relayout();
  int ScrollMaximum() const { return rangeMax_; }
  int ScrollPage() const { return page_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  // The cursor the view shows over a point (WM_SETCURSOR): splitter, hand or the default arrow.
  Qt::CursorShape CursorAt(QPoint point) const;
  // The label shortened to the width, ending in "..." when it does not fit.
  static QString ShortenLabel(const QString& label, const QFontMetrics& metrics, int width);

  OptionTree* tree = nullptr;
  BOOL dragging = 0;
  QCursor splitterCursor;
  QCursor handCursor;
  int dragX = -1;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void PaintAll(QPainter* painter);
  int DrawRow(QPainter* painter, OptionItem* item, int x, int y);
  void SelectOnly(OptionItem* item);
  void Toggle(OptionItem* item);
  void AutoSizeDivider();
  void PlaceScrollBar();
  bool TreeUsable() const;

  QScrollBar* scrollBar_ = nullptr;
  OptionItem* lastVisible_ = nullptr;  // tail of the visible list while rows are laid out
  int rangeMax_ = 0;
  int page_ = 0;
};

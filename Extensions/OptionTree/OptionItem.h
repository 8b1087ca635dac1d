#pragma once
// The base of every row of an option tree. A plain OptionItem is a category row without a value; the kinds
// with a value derive from it and own an editor window (a child of the tree's view).

#include <QColor>
#include <QRect>
#include <QString>

#include "Platform/Base/WinTypes.h"

class OptionTree;
class QPainter;

class OptionItem {
 public:
  OptionItem();
  virtual ~OptionItem();
  OptionItem(const OptionItem&) = delete;
  OptionItem& operator=(const OptionItem&) = delete;

  // Paints the value of a row that is not being edited (painter null: nothing to paint).
  virtual void DrawValue(QPainter* painter, const QRect& valueRect);
  virtual void ShowEditor();
  // Moves the editor to valueRect and hides it unless it has the focus.
  virtual void RepositionEditor();
  virtual void MoveEditor();
  virtual void HideEditor();
  virtual void DestroyEditor();
  virtual void OnDeselect();
  virtual void OnSelect();
  virtual void OnAncestorExpand(BOOL expanded);

  void Select(BOOL flag);
  void Expand(BOOL flag);
  void BeginEdit();
  // Ends an edit; acts once per edit (see committed).
  void Commit();
  bool IsTopLevel() const;
  int SubtreeHeight() const;
  void ForSelfAndDescendants(void (*action)(OptionItem*, BOOL), BOOL value);

  QString label;
  QString description;
  int id = 0;
  OptionItem* parent = nullptr;
  OptionItem* nextSibling = nullptr;
  OptionItem* firstChild = nullptr;
  OptionItem* nextVisible = nullptr;
  QRect expandBoxRect;  // tree coordinates; empty without children
  OptionTree* owner = nullptr;
  int rowLeft = 0;
  int rowTop = 0;
  QRect valueRect;  // view coordinates
  BOOL committed = 0;
  int rowHeight = 21;
  QRect labelExtent;
  BOOL isSelected = 0;
  BOOL isExpanded = 0;
  BOOL isEditing = 0;
  BOOL readOnly = 0;
  QColor backColour;
  QColor valueTextColour;
  QColor categoryColour;
  QColor labelTextColour;
  QColor labelBackColour;
};

#pragma once
// What the item kinds with an editor window share: the editor (a child of the tree's view, its control id the
// item's id), the focus flag and the editor operations that are the same for every kind. The editor ends an
// edit when the focus leaves it, for another window of the tree or one outside it.

#include <QPointer>
#include <QWidget>

#include "Extensions/OptionTree/OptionItem.h"

class QPainter;

class OptionWindowItem : public OptionItem {
 public:
  ~OptionWindowItem() override;

  void ShowEditor() override;
  void RepositionEditor() override;
  void MoveEditor() override;
  void HideEditor() override;
  void DestroyEditor() override;

  QWidget* Editor() const { return editor_; }
  BOOL hasFocus = 0;

 protected:
  // Whether an item could make its editor now: it has an owner and no editor yet.
  bool CanCreateEditor() const;
  // Takes the new editor window: parent, id, font, hidden in valueRect, focus tracking.
  void AdoptEditor(QWidget* editor);
  // DrawValue's common start: false when there is nothing to draw (editor focused, no owner, no editor);
  // otherwise the editor follows the row and the painter gets the value font and colours.
  bool BeginDrawValue(QPainter* painter, const QRect& valueRect);
  // A key the editor has; true when it was consumed.
  virtual bool OnEditorKey(int key);

 private:
  class FocusHooks;
  friend class FocusHooks;
  void OnFocusIn();
  void OnFocusOut(Qt::FocusReason reason);
  QPointer<QWidget> editor_;
  QPointer<FocusHooks> hooks_;
};

/*
 * Manages the one editor widget of an item: AdoptEditor puts it into the view and installs an
 * event filter that feeds focus changes and key presses back to the item. The hasFocus flag steers
 * the rest: while it is set, BeginDrawValue draws nothing and RepositionEditor leaves the editor
 * shown; when the focus goes to another widget of the tree, OnFocusOut clears it and commits. The
 * editor is held by a QPointer, so one destroyed along with its parent view simply reads as no
 * editor.
 */
#include "Extensions/OptionTree/OptionWindowItem.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include "Extensions/OptionTree/OptionTree.h"
#include "Extensions/OptionTree/OptionTreeFonts.h"
#include "Extensions/OptionTree/OptionTreeView.h"
#include "Extensions/OptionTree/SystemColours.h"
#include "Platform/Ui/DialogControls.h"

// Watches the editor's focus and keys on behalf of its item; a child of the editor, so it goes with it.
class OptionWindowItem::FocusHooks : public QObject {
 public:
  FocusHooks(OptionWindowItem* item, QWidget* editor) : QObject(editor), item_(item) {}

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusIn:
        item_->OnFocusIn();
        break;
      case QEvent::FocusOut:
        item_->OnFocusOut();
        break;
      case QEvent::KeyPress:
        return item_->OnEditorKey(static_cast<QKeyEvent*>(event)->key());
      default:
        break;
    }
    return false;
  }

 private:
  OptionWindowItem* item_;
};

OptionWindowItem::~OptionWindowItem() {
  delete editor_.data();
}

bool OptionWindowItem::CanCreateEditor() const {
  return owner != nullptr && owner->view != nullptr && editor_.isNull();
}

void OptionWindowItem::AdoptEditor(QWidget* editor) {
  editor_ = editor;
  editor->setParent(owner->view);
  SetDlgCtrlID(editor, id);
  if (OptionTreeFonts::Normal() != nullptr) editor->setFont(*OptionTreeFonts::Normal());
  auto* hooks = new FocusHooks(this, editor);
  editor->installEventFilter(hooks);
  // In a compound editor the inner widgets get the focus and keys, so they share the filter; only
  // those that exist at this moment are watched.
  for (QWidget* part : editor->findChildren<QWidget*>()) part->installEventFilter(hooks);
  editor->setGeometry(valueRect);
  editor->hide();
}

void OptionWindowItem::ShowEditor() {
  if (editor_.isNull()) return;
  editor_->show();
  editor_->setGeometry(valueRect);
  editor_->setFocus(Qt::OtherFocusReason);
}

void OptionWindowItem::RepositionEditor() {
  if (editor_.isNull()) return;
  editor_->setGeometry(valueRect);
  if (hasFocus == 0) editor_->hide();
}

void OptionWindowItem::MoveEditor() {
  if (editor_.isNull()) return;
  editor_->setGeometry(valueRect);
}

void OptionWindowItem::HideEditor() {
  if (editor_.isNull()) return;
  // The focus stays in the tree, on its view, so that the row shows its value again.
  if (editor_->hasFocus() && owner != nullptr && owner->view != nullptr) owner->view->setFocus();
  // Moving the focus to the view has already run OnFocusOut, so the edit is committed before the
  // editor disappears.
  editor_->hide();
}

void OptionWindowItem::DestroyEditor() {
  delete editor_.data();
}

bool OptionWindowItem::OnEditorKey(int) {
  return false;
}

void OptionWindowItem::OnFocusIn() {
  hasFocus = 1;
}

void OptionWindowItem::OnFocusOut() {
  QWidget* next = QApplication::focusWidget();
  if (owner == nullptr || next == nullptr || !owner->isAncestorOf(next)) return;
  // Focus passing between the editor and its own parts does not end the edit.
  if (next == editor_ || editor_->isAncestorOf(next)) return;
  // Cleared before the commit, so that a repaint caused by it can already draw the value.
  hasFocus = 0;
  Commit();
}

bool OptionWindowItem::BeginDrawValue(QPainter* painter, const QRect& rect) {
  if (hasFocus != 0 || owner == nullptr || editor_.isNull()) return false;
  editor_->setGeometry(rect);
  // A layout pass has no painter: the editor has been moved to the row by now, and nothing is
  // drawn.
  if (painter == nullptr) return false;
  if (OptionTreeFonts::Normal() != nullptr) painter->setFont(*OptionTreeFonts::Normal());
  painter->setPen(readOnly == 0 && owner->isEnabled() ? valueTextColour : SystemColours::GreyText());
  painter->setBackgroundMode(Qt::TransparentMode);
  return true;
}

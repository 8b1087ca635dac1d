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

  // The editor is going away with its item: it reports nothing more.
  void Detach() { item_ = nullptr; }

  bool eventFilter(QObject*, QEvent* event) override {
    if (item_ == nullptr) return false;
    switch (event->type()) {
      case QEvent::FocusIn:
        item_->OnFocusIn();
        break;
      case QEvent::FocusOut:
        item_->OnFocusOut(static_cast<QFocusEvent*>(event)->reason());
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
  DestroyEditor();
}

bool OptionWindowItem::CanCreateEditor() const {
  return owner != nullptr && owner->view != nullptr && editor_.isNull();
}

void OptionWindowItem::AdoptEditor(QWidget* editor) {
  editor_ = editor;
  editor->setParent(owner->view);
  SetDlgCtrlID(editor, id);
  if (OptionTreeFonts::Normal() != nullptr) editor->setFont(*OptionTreeFonts::Normal());
  hooks_ = new FocusHooks(this, editor);
  editor->installEventFilter(hooks_);
  for (QWidget* part : editor->findChildren<QWidget*>()) part->installEventFilter(hooks_);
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
  // An editor that loses the focus while it is destroyed ends no edit.
  if (!hooks_.isNull()) hooks_->Detach();
  delete editor_.data();
}

bool OptionWindowItem::OnEditorKey(int) {
  return false;
}

void OptionWindowItem::OnFocusIn() {
  hasFocus = 1;
}

void OptionWindowItem::OnFocusOut(Qt::FocusReason reason) {
  // A list window that the editor opens and the window losing its activation leave the edit open, as does a
  // tree that is hidden or going away.
  if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
      QApplication::activePopupWidget() != nullptr || owner == nullptr || !owner->isVisible())
    return;
  QWidget* next = QApplication::focusWidget();
  if (next != nullptr && (next == editor_ || editor_->isAncestorOf(next))) return;
  // Otherwise the edit ends wherever the focus goes, to another row or out of the tree (to the page's OK
  // button, say), so that a value typed or chosen is never left uncommitted.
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

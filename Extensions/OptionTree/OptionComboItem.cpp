#include "Extensions/OptionTree/OptionComboItem.h"

#include <QPainter>

#include "Extensions/OptionTree/ResourceStrings.h"

BOOL OptionComboItem::Create(DWORD) {
  if (!CanCreateEditor()) return 0;
  auto* list = new AutoWidthComboBox;
  list->setEditable(false);
  list->setMaxVisibleItems(std::max(1, dropHeight / 16));
  AdoptEditor(list);
  list->setCurrentIndex(-1);
  return 1;
}

AutoWidthComboBox* OptionComboItem::List() const {
  return static_cast<AutoWidthComboBox*>(Editor());
}

int OptionComboItem::AddEntry(UINT stringId) {
  AutoWidthComboBox* list = List();
  if (list == nullptr) return -1;
  const int selected = list->currentIndex();
  list->addItem(LoadResourceString(stringId), static_cast<int>(stringId));
  // Entries are added without selecting one, as a list control does.
  list->setCurrentIndex(selected);
  return list->count() - 1;
}

void OptionComboItem::SelectValue(int value) {
  AutoWidthComboBox* list = List();
  if (list == nullptr) return;
  const int index = list->findData(value);
  if (index >= 0) list->setCurrentIndex(index);
}

int OptionComboItem::SelectedValue() const {
  AutoWidthComboBox* list = List();
  if (list == nullptr || list->currentIndex() < 0) return kNoSelection;
  return list->currentData().toInt();
}

void OptionComboItem::ShowEditor() {
  // The drop list is a window of its own here, so the list keeps the row's height; dropHeight sizes the
  // dropped list instead.
  OptionWindowItem::ShowEditor();
}

void OptionComboItem::DrawValue(QPainter* painter, const QRect& rect) {
  if (!BeginDrawValue(painter, rect)) return;
  painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, List()->currentText());
}

void OptionComboItem::OnDeselect() {
  HideEditor();
}

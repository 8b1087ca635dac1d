#pragma once
// A row with a drop-down list; each entry carries a value (the pages use the entry's string resource id).

#include "Extensions/OptionTree/AutoWidthComboBox.h"
#include "Extensions/OptionTree/OptionWindowItem.h"

class OptionComboItem : public OptionWindowItem {
 public:
  static constexpr int kNoSelection = -1;

  // Makes the list; 0 without an owner or when it exists already.
  BOOL Create(DWORD extraStyle = 0);
  // Appends the text of the string resource as an entry valued id; its index (-1 without a list).
  int AddEntry(UINT stringId);
  // Selects the first entry of that value; no match leaves the selection.
  void SelectValue(int value);
  // The selected entry's value, -1 when nothing is selected.
  int SelectedValue() const;
  AutoWidthComboBox* List() const;

  void ShowEditor() override;
  void DrawValue(QPainter* painter, const QRect& valueRect) override;
  void OnDeselect() override;

  int dropHeight = 100;
};

#pragma once
// A drop-down list that widens its list to the longest entry when it drops down.

#include <QComboBox>

class AutoWidthComboBox : public QComboBox {
 public:
  AutoWidthComboBox() = default;
  // The list width for the entries: the widest text, the scroll bar and the width of "0".
  int DropWidth() const;
  void showPopup() override;
};

#pragma once
// A drop-down combo box with an edit field: picking an entry selects it, typing into the field leaves the
// box without a selection (index -1) while the typed text stays.

#include <QComboBox>

class DropDownCombo : public QComboBox {
 public:
  explicit DropDownCombo(QWidget* parent = nullptr);
};

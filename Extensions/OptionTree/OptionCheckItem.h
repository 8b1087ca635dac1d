#pragma once
// A row with a check box: the box (and its state text) is drawn in the value column; while edited, the
// check-box window takes its place. Selecting or deselecting the row ends the edit.

#include "Extensions/OptionTree/CheckBoxWindow.h"
#include "Extensions/OptionTree/OptionWindowItem.h"

class OptionCheckItem : public OptionWindowItem {
 public:
  void SetTexts(const QString& checkedText, const QString& uncheckedText);
  // Makes the check-box window; 0 without an owner or when it exists already.
  BOOL Create(BOOL checked, DWORD styleFlags);
  BOOL IsChecked() const;
  CheckBoxWindow* Window() const;

  void DrawValue(QPainter* painter, const QRect& valueRect) override;
  void OnDeselect() override;
  void OnSelect() override;

 private:
  QString checkedText_ = QStringLiteral("Checked");
  QString uncheckedText_ = QStringLiteral("UnChecked");
};

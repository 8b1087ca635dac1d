#pragma once
// Controls sized from their text, so that no caption or row is cut at whatever font the system gives.

class QAbstractButton;
class QListWidget;

namespace ztc::ui {

// Widens the list (its minimum width) so that its widest row shows whole beside a vertical scroll bar;
// never narrows it. Call after the rows change.
void FitWidthToRows(QListWidget* list);

// Widens a button or check box placed by hand to the width its caption needs; never narrows it.
void FitWidthToCaption(QAbstractButton* button);

}  // namespace ztc::ui

#pragma once
// Control ids over Qt widgets: every control of a dialog carries its numeric id (as on a dialog template),
// and the dialog finds it again by that id. Window text of the common control kinds in one place.

#include <QString>

class QWidget;

// Gives a control its id (a dynamic property of the widget).
void SetDlgCtrlID(QWidget* control, int id);

// The id of a control, or 0 when it has none.
int GetDlgCtrlID(const QWidget* control);

// The control with the id among the dialog's descendants, or null.
QWidget* GetDlgItem(const QWidget* dialog, int id);

template <class Control>
Control* GetDlgItemAs(const QWidget* dialog, int id) {
  return qobject_cast<Control*>(GetDlgItem(dialog, id));
}

// Text of edits, labels, buttons and group boxes; other widgets have their window title.
QString GetWindowText(const QWidget* control);
void SetWindowText(QWidget* control, const QString& text);

#pragma once
// The message box service: AfxMessageBox and MessageBox, callable from any thread. A call from another
// thread is carried to the user-interface thread and waits there for the answer. Tests replace the box
// with a script (ztc::ui::MessageBoxScript) that records each call and gives a prepared answer.

#include <QString>

#include "Platform/Ui/UiThread.h"
#include "Platform/Ui/WinUser.h"

class QWidget;

// Shows a box with the application's name as caption; returns the answer (IDOK, IDYES ...).
int AfxMessageBox(const QString& text, UINT type = MB_OK);

// Shows a box with the given caption over owner (may be null).
int MessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type = MB_OK);

namespace ztc::ui {

// The answer a box gives when nobody presses a button: the first button of its kind (IDOK, IDABORT, IDYES,
// IDRETRY).
int DefaultAnswer(UINT type);

}  // namespace ztc::ui

#pragma once
// The message box service: AfxMessageBox and MessageBox, callable from any thread. A call from another
// thread is carried to the user-interface thread and waits there for the answer. Tests replace the box
// with a script (ztc::ui::MessageBoxScript) that records each call and gives a prepared answer.

#include <QString>

#include "Platform/Ui/MessageBoxService.h"
#include "Platform/Ui/UiThread.h"
#include "Platform/Ui/WinUser.h"

class QWidget;

// Shows a box with the application's name as caption; returns the answer (IDOK, IDYES ...).
int AfxMessageBox(const QString& text, UINT type = MB_OK);

// Shows a box with the given caption over owner (may be null).
int MessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type = MB_OK);

namespace ztc::ui {

// Makes these boxes the presenter of the message box service (ShowMessageBox), so that code without Qt (the
// stream filters) shows its boxes here. Called once at start-up by programs and tests that show them.
void InstallMessageBoxPresenter();

}  // namespace ztc::ui

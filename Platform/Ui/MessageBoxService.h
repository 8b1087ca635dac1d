#pragma once
// The message box service for code without a user-interface toolkit (the stream filters): a box is handed to
// the process's presenter, which a program with a user interface installs at start-up
// (ztc::ui::InstallMessageBoxPresenter over the dialog message boxes); tests may install their own. A
// process without a presenter gets the text on standard error and the box's default answer.
//
// This is a shared library, so that the program and every plug-in it loads see the same presenter.

#include <functional>
#include <string_view>

#include "Platform/Ui/WinUser.h"

namespace ztc::ui {

// Shows a box with text and caption and returns its answer (IDOK, IDYES ...). Callable from any thread.
using MessageBoxPresenter =
    std::function<int(std::u16string_view text, std::u16string_view caption, UINT type)>;

// Makes presenter the process's presenter; an empty one removes it.
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Shows a box without owner through the presenter and waits for its answer; without a presenter, writes
// "[caption] text" to standard error and returns the default answer.
int ShowMessageBox(std::u16string_view text, std::u16string_view caption, UINT type);

// The answer a box gives when nobody presses a button: the first button of its kind (IDOK, IDABORT, IDYES,
// IDRETRY).
int DefaultAnswer(UINT type);

}  // namespace ztc::ui

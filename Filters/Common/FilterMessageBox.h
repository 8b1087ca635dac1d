#pragma once
// Message boxes for the stream filters without a user-interface toolkit in the filter: FilterMessageBox
// hands the box to the platform's message box service (Platform/Ui/MessageBoxService.h), which shows it
// through the presenter the program installed, or writes it to standard error and gives the box's default
// answer in a process without one.

#include <string_view>

#include "Platform/Base/WinTypes.h"
#include "Platform/Ui/WinUser.h"

// Shows a box without owner and waits for its answer (IDOK ...).
int FilterMessageBox(std::u16string_view text, std::u16string_view caption, UINT type);

// Writes the text to the debugger output (standard error here).
void OutputDebugText(std::u16string_view text);

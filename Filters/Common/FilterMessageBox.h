#pragma once
// Message boxes for the stream filters without a user-interface toolkit in the filter.
//
// The filters call FilterMessageBox; it hands the box to the process's message box service through one C
// entry point, ZtcFilterMessageBoxW, looked up at run time among the libraries the process has loaded
// (ztc_filters_ui provides it over the platform's message box service; a program that links ztc_filters_ui
// and calls ztc::filters::EnableFilterMessageBoxes gets real boxes). A process without it gets the text on
// standard error and the box's default answer, so a filter never needs the toolkit to report an error.

#include <string_view>

#include "Platform/Com/WinTypes.h"
#include "Platform/Ui/WinUser.h"

// The entry point's signature: zero-terminated UTF-16 text and caption, MB_ flags; returns the answer.
using FilterMessageBoxEntry = int (*)(const char16_t* text, const char16_t* caption, UINT type);
inline constexpr char kFilterMessageBoxEntryName[] = "ZtcFilterMessageBoxW";

// Shows a box without owner and waits for its answer (IDOK ...).
int FilterMessageBox(std::u16string_view text, std::u16string_view caption, UINT type);

// Writes the text to the debugger output (standard error here).
void OutputDebugText(std::u16string_view text);

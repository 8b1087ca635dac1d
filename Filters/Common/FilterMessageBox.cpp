/*
 * Message boxes pass unchanged to the shared UI service, while debug text becomes a UTF-8 line on
 * standard error.
 */
#include "Filters/Common/FilterMessageBox.h"

#include <cstdio>

#include "Platform/Com/OleString.h"
#include "Platform/Ui/MessageBoxService.h"

int FilterMessageBox(std::u16string_view text, std::u16string_view caption, UINT type) {
  return ztc::ui::ShowMessageBox(text, caption, type);
}

void OutputDebugText(std::u16string_view text) {
  std::fprintf(stderr, "%s\n", com::ToUtf8(text).c_str());
}

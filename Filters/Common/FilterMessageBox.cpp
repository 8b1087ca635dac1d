/*
 * Passes text from the filters to a message box function looked up in the running process, or
 * prints it and returns a default answer when there is none.
 */
#include "Filters/Common/FilterMessageBox.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "Platform/Com/OleString.h"

namespace {

int DefaultAnswerOf(UINT type) {
  // The mask drops icon and default-button flags, leaving just the button set to compare.
  switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    default:
      return IDOK;
  }
}

}  // namespace

int FilterMessageBox(std::u16string_view text, std::u16string_view caption, UINT type) {
  auto entry = reinterpret_cast<FilterMessageBoxEntry>(dlsym(RTLD_DEFAULT, kFilterMessageBoxEntryName));
  if (entry) {
    // A view need not end in a zero, but the entry point takes zero-terminated text, so both
    // copies must live until it returns.
    const std::u16string textCopy(text), captionCopy(caption);
    return entry(textCopy.c_str(), captionCopy.c_str(), type);
  }
  std::fprintf(stderr, "[%s] %s\n", com::ToUtf8(caption).c_str(), com::ToUtf8(text).c_str());
  return DefaultAnswerOf(type);
}

void OutputDebugText(std::u16string_view text) {
  std::fprintf(stderr, "%s\n", com::ToUtf8(text).c_str());
}

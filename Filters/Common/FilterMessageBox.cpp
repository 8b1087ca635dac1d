#include "Filters/Common/FilterMessageBox.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int DefaultAnswerOf(UINT type) {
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
    const std::u16string textCopy(text), captionCopy(caption);
    return entry(textCopy.c_str(), captionCopy.c_str(), type);
  }
  std::fprintf(stderr, "[%s] %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
  return DefaultAnswerOf(type);
}

void OutputDebugText(std::u16string_view text) {
  std::fprintf(stderr, "%s\n", ToUtf8(text).c_str());
}

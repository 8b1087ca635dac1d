#pragma once
// UTF-8 and UTF-16 (char16_t, the 16-bit Windows strings) converted into each other.

#include <string>
#include <string_view>

namespace ztc {

// Invalid sequences (bad or missing continuation bytes, overlong forms, encoded surrogates, lone surrogates)
// become U+FFFD, one per bad byte or unit; nothing is read beyond the end.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace ztc

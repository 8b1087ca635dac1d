#pragma once
// 16-bit OLE strings (UTF-16 in char16_t) and BSTRs, with conversion to and from UTF-8.

#include <string>
#include <string_view>

#include "Platform/Base/Utf16.h"
#include "Platform/Base/WinTypes.h"

using BSTR = OLECHAR*;

namespace com {

// Invalid sequences become U+FFFD.
inline std::u16string ToOleString(std::string_view utf8) {
  return ztc::Utf8ToUtf16(utf8);
}
inline std::string ToUtf8(std::u16string_view ole) {
  return ztc::Utf16ToUtf8(ole);
}
// Null gives "".
std::string ToUtf8(LPCOLESTR ole);
// Characters before the terminating zero; 0 for null.
std::size_t OleLength(LPCOLESTR ole);

// Copies text with its terminating zero into task memory (CoTaskMemAlloc); null when out of memory.
LPOLESTR CoTaskMemString(std::u16string_view text);

}  // namespace com

// A BSTR is a length-prefixed, zero-terminated OLE string. Null is the empty string.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

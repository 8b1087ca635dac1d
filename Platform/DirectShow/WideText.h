#pragma once
// 16-bit text helpers of the media graph layer (names of filters and pins, task-memory copies).

#include <string>

#include "Platform/Base/WinTypes.h"

namespace dshow {

size_t WideLength(LPCWSTR text);
// Bounded copy that always terminates (capacity in characters, at least 1).
void CopyWide(WCHAR* target, size_t capacity, LPCWSTR source);
// A task-memory copy of the text, or null when out of memory.
LPWSTR TaskWideCopy(LPCWSTR text);
std::u16string Widen(const std::string& text);   // 7-bit text only
std::string Narrow(const std::u16string& text);  // non-ASCII characters become '?'

}  // namespace dshow

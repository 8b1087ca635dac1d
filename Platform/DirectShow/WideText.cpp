/*
 * Measures, copies and converts 16-bit text; the helpers that take a pointer treat null as empty
 * text.
 */
#include "Platform/DirectShow/WideText.h"

#include <cstring>

#include "Platform/DirectShow/MediaType.h"

namespace dshow {

size_t WideLength(LPCWSTR text) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

void CopyWide(WCHAR* target, size_t capacity, LPCWSTR source) {
  size_t n = 0;
  // Testing n + 1 keeps room for the terminator: with capacity 4, "abcdef" is stored as "abc" and
  // a zero.
  if (source != nullptr)
    for (; n + 1 < capacity && source[n] != 0; ++n) target[n] = source[n];
  target[n] = 0;
}

LPWSTR TaskWideCopy(LPCWSTR text) {
  size_t n = WideLength(text);
  auto* copy = static_cast<LPWSTR>(TaskMemAlloc((n + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return nullptr;
  // Null text has length 0, so memcpy does not see the null pointer.
  if (n != 0) std::memcpy(copy, text, n * sizeof(WCHAR));
  copy[n] = 0;
  return copy;
}

std::u16string Widen(const std::string& text) {
  std::u16string wide;
  wide.reserve(text.size());
  // The unsigned loop variable keeps byte 0xE9 at 0x00E9; a signed char would be extended to
  // 0xFFE9.
  for (unsigned char c : text) wide.push_back(static_cast<char16_t>(c));
  return wide;
}

std::string Narrow(const std::u16string& text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}

}  // namespace dshow

#include "Platform/Com/OleString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Platform/Com/ComApi.h"

namespace com {

std::string ToUtf8(LPCOLESTR ole) {
  return ole ? ToUtf8(std::u16string_view(ole)) : std::string();
}

std::size_t OleLength(LPCOLESTR ole) {
  return ole ? std::u16string_view(ole).size() : 0;
}

LPOLESTR CoTaskMemString(std::u16string_view text) {
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (!copy) return nullptr;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(OLECHAR));
  copy[text.size()] = 0;
  return copy;
}

}  // namespace com

// Layout: a 32-bit byte length, then the characters, then a zero character; the BSTR points at the
// characters.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  auto* block =
      static_cast<std::uint8_t*>(std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  const std::uint32_t bytes = length * sizeof(OLECHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(std::uint32_t));
  // Null text with a length gives a zero-filled string for the caller to write into.
  if (text && length)
    std::memcpy(chars, text, bytes);
  else if (length)
    std::memset(chars, 0, bytes);
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(com::OleLength(text)));
}

void SysFreeString(BSTR text) {
  // Steps back over the 4-byte prefix to the address malloc returned.
  if (text) std::free(reinterpret_cast<std::uint8_t*>(text) - sizeof(std::uint32_t));
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t bytes = 0;
  // Reads the stored prefix instead of searching for a zero, so embedded zeros count.
  std::memcpy(&bytes, reinterpret_cast<std::uint8_t*>(text) - sizeof(std::uint32_t), sizeof bytes);
  return bytes;
}

UINT SysStringLen(BSTR text) {
  return SysStringByteLen(text) / sizeof(OLECHAR);
}

/*
 * Converts between UTF-8 and UTF-16 and manages the two kinds of allocated OLE string. Both
 * conversions decode one code point at a time, put U+FFFD in place of what is malformed, and pass
 * the result to an append helper. Task-memory strings and BSTRs are not interchangeable: a BSTR
 * pointer lies past the start of its block, so it must go back through SysFreeString.
 */
#include "Platform/Com/OleString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Platform/Com/ComApi.h"

namespace com {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Sends 6 bits in each continuation byte and the rest in the lead byte: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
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

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // The 20 bits left after the subtraction are split in two halves: U+1F600 leaves 0xF600,
    // giving D83D and DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::u16string ToOleString(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // Length comes from the lead byte's high bits; 0 marks a stray continuation byte or an
    // impossible lead.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > utf8.size()) {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte: for length 3, 0x7F >> 3 is 0x0F.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = c << 6 | (next & 0x3F);
    }
    // Smallest code point allowed for each length, which refuses overlong forms: C0 80 decodes to
    // 0, below 0x80.
    const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!valid || c < minimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      AppendUtf16(out, kReplacement);
      // Skips one byte only, so a valid character starting right after the bad lead is still read.
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string ToUtf8(std::u16string_view ole) {
  std::string out;
  out.reserve(ole.size());
  for (std::size_t i = 0; i < ole.size(); ++i) {
    char32_t c = ole[i];
    // Joins a high surrogate with the low one after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // U+1F600. A surrogate without its partner falls to the next branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < ole.size() && ole[i + 1] >= 0xDC00 && ole[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (ole[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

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

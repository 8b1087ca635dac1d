/*
 * Converts GUIDs to and from their text form. Both directions treat the first three fields as
 * numbers, most significant digit first, and the last eight bytes in memory order.
 */
#include "Platform/Com/Guid.h"

#include <cstdio>

namespace com {

std::string GuidToString(const GUID& g) {
  char text[39];
  // 38 characters and the terminating zero fill the 39-byte buffer exactly.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return text;
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<GUID> GuidFromString(std::string_view text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return std::nullopt;
  BYTE bytes[16];
  int n = 0;
  for (size_t i = 0; i < text.size();) {
    // Dashes must stand at exactly these offsets. The digit groups between them have even lengths,
    // so i + 1 stays inside the 36 characters.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[n++] = static_cast<BYTE>(hi << 4 | lo);
    i += 2;
  }
  GUID g;
  // Built by shifts, so the host's byte order does not matter: "00000001" gives Data1 = 1.
  g.Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  return g;
}

}  // namespace com

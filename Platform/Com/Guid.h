#pragma once
// GUIDs: the 16-byte identifiers of COM, laid out as on Windows, with parse, format and compare.

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Base/WinTypes.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b) {
  return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) {
  return !(a == b);
}
inline bool operator<(const GUID& a, const GUID& b) {
  return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}
inline bool IsEqualGUID(const GUID& a, const GUID& b) {
  return a == b;
}
inline bool IsEqualIID(const IID& a, const IID& b) {
  return a == b;
}
inline bool IsEqualCLSID(const CLSID& a, const CLSID& b) {
  return a == b;
}

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace com {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as the registry holds it.
std::string GuidToString(const GUID& guid);

// Accepts the form above with or without braces, any case; nothing on a malformed text.
std::optional<GUID> GuidFromString(std::string_view text);

}  // namespace com

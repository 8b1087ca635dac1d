/*
 * Narrows first and cuts afterwards, so the backslash and the suffix are searched for in the
 * narrowed bytes, not in the UTF-16 text.
 */
#include "Filters/Ostrelle/NetHostName.h"

std::string HostNameFromLoadName(std::u16string_view name) {
  std::string narrow;
  narrow.reserve(name.size());
  for (const char16_t c : name) {
    const auto low = static_cast<char>(c & 0xFF);
    const auto high = static_cast<char>((c >> 8) & 0xFF);
    if (low != 0) narrow += low;
    if (high != 0) narrow += high;
  }
  const std::size_t slash = narrow.rfind('\\');
  // A name ending in a backslash gives an empty host: substr at the string's length is valid.
  std::string host = slash == std::string::npos ? narrow : narrow.substr(slash + 1);
  constexpr std::string_view kSuffix = ".asf";
  if (host.size() >= kSuffix.size() &&
      host.compare(host.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
    host.resize(host.size() - kSuffix.size());
  return host;
}

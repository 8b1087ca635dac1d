#pragma once
// The sender's host as the network source takes it from the name given to Load.

#include <string>
#include <string_view>

// Narrows the name by taking every non-zero byte of its UTF-16 storage (low byte first) as one character,
// keeps what follows the last backslash and drops a trailing ".asf" (compared case-sensitively).
std::string HostNameFromLoadName(std::u16string_view name);

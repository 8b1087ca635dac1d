#pragma once
// The system's own log: what the platform finds wrong where no caller can show it (a registered plug-in that
// does not load, a damaged registry hive, a machine description without boards). One line per event on
// standard error, "<source>: <text>".

#include <string_view>

namespace ztc {

void LogSystemEvent(std::string_view source, std::string_view text);

}  // namespace ztc

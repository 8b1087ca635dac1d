#pragma once
// The file argument as a Windows program receives it (".\x", "x\y", "C:\x") or a native path, to the path to
// open here.

#include <string>

namespace viewer {

std::string ToNativePath(const std::string& path);

}  // namespace viewer

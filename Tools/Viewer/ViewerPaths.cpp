/*
 * Rewrites a Windows-style path as a native one; empty paths and those starting with '/' pass
 * through unchanged.
 */
#include "Tools/Viewer/ViewerPaths.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace viewer {

std::string ToNativePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::string native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  // With ZTC_SYSTEM_ROOT set to /r, "C:\x\y" becomes "/r/c/x/y". substr(3) omits the slash because
  // operator/ would drop the root before an absolute path.
  if (native.size() >= 3 && std::isalpha(static_cast<unsigned char>(native[0])) && native[1] == ':' &&
      native[2] == '/') {
    const char* root = std::getenv("ZTC_SYSTEM_ROOT");
    const std::string drive(1, static_cast<char>(std::tolower(static_cast<unsigned char>(native[0]))));
    return (std::filesystem::path(root ? root : ".") / drive / native.substr(3)).string();
  }
  return native;
}

}  // namespace viewer

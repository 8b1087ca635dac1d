/*
 * Derives the root folder, and the Windows and drive folders below it, from the environment or the
 * user's password entry; it only builds paths and creates no folder.
 */
#include "Platform/Files/SystemRoot.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace ztc {

namespace {

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/tmp";
}

}  // namespace

std::filesystem::path SystemRoot() {
  if (const char* root = std::getenv("ZTC_SYSTEM_ROOT"); root && *root) return root;
  return HomeFolder() / ".local" / "share" / "ztc740";
}

std::filesystem::path WindowsFolder() {
  return SystemRoot() / "Windows";
}

std::filesystem::path DriveFolder(char letter) {
  // toupper is undefined for negative char values, hence the inner cast; 'd' gives the folder D.
  return SystemRoot() / std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}

}  // namespace ztc

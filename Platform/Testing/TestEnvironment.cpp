#include "Platform/Testing/TestEnvironment.h"

#include <cstdlib>

namespace ztc::testing {

std::filesystem::path BinaryDir() { return ZTC_BINARY_DIR; }

std::filesystem::path SourceDir() { return ZTC_SOURCE_DIR; }

std::filesystem::path SystemRoot() {
  const char* root = std::getenv("ZTC_SYSTEM_ROOT");
  return root ? std::filesystem::path(root) : std::filesystem::path();
}

std::filesystem::path WorkDir() { return SystemRoot() / "work"; }

}  // namespace ztc::testing

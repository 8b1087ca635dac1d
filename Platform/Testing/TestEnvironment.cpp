/*
 * Resolves the folders a test works with, copies fixtures into its working folder and registers
 * plug-ins. The build and source folders are fixed at compile time, while the system root is read
 * from the environment on each call and so follows the running test case.
 */
#include "Platform/Testing/TestEnvironment.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ztc::testing {

std::filesystem::path BinaryDir() {
  return ZTC_BINARY_DIR;
}

std::filesystem::path SourceDir() {
  return ZTC_SOURCE_DIR;
}

std::filesystem::path SystemRoot() {
  const char* root = std::getenv("ZTC_SYSTEM_ROOT");
  // With the variable unset the path is empty, and WorkDir() becomes the relative path "work".
  return root ? std::filesystem::path(root) : std::filesystem::path();
}

std::filesystem::path WorkDir() {
  return SystemRoot() / "work";
}

std::filesystem::path CopyFixture(const std::string& relativePath) {
  const std::filesystem::path source = SourceDir() / relativePath;
  const std::filesystem::path copy = WorkDir() / source.filename();
  std::error_code error;
  // A folder that cannot be created makes the copy below fail too, so one check covers both.
  std::filesystem::create_directories(WorkDir(), error);
  std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing, error);
  if (error) ADD_FAILURE() << "fixture " << relativePath << ": " << error.message();
  return copy;
}

std::int32_t RegisterPlugin(const std::string& fileName) {
  constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005);  // E_FAIL
  void* plugin = dlopen((BinaryDir() / fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (plugin == nullptr) {
    ADD_FAILURE() << dlerror();
    return kFail;
  }
  auto entry = reinterpret_cast<std::int32_t (*)()>(dlsym(plugin, "DllRegisterServer"));
  if (entry == nullptr) ADD_FAILURE() << fileName << " has no DllRegisterServer";
  return entry ? entry() : kFail;
}

}  // namespace ztc::testing

/*
 * Opens a shared library from the binary folder and calls its exports by name; a failed load
 * yields E_UNEXPECTED and an absent entry E_NOTIMPL.
 */
#include "Extensions/Common/tests/ExtensionPlugin.h"

#include <dlfcn.h>

#include "Platform/Testing/TestEnvironment.h"

namespace boardtest {

ExtensionPlugin::ExtensionPlugin(const char* fileName)
    : handle_(dlopen((ztc::testing::BinaryDir() / fileName).c_str(), RTLD_NOW | RTLD_LOCAL)) {}

HRESULT ExtensionPlugin::Call(const char* entry) const {
  if (handle_ == nullptr) return E_UNEXPECTED;
  auto function = reinterpret_cast<HRESULT (*)()>(dlsym(handle_, entry));
  return function != nullptr ? function() : E_NOTIMPL;
}

}  // namespace boardtest

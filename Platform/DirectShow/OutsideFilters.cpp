/*
 * Registers or unregisters the outside filters by loading their plug-in, calling one of its
 * exported entry points and unloading it again.
 */
#include "Platform/DirectShow/OutsideFilters.h"

#include <dlfcn.h>

#include <filesystem>

#include "Platform/Com/Registration.h"

namespace dshow {

namespace {
HRESULT CallPlugin(const char* entry) {
  // The address of a function in this library finds the library's own path, so the plug-in is
  // looked up beside it whatever the working directory.
  std::filesystem::path self = com::ModulePathOf(reinterpret_cast<const void*>(&RegisterOutsideFilters));
  if (self.empty()) return E_FAIL;
  std::filesystem::path plugin = self.parent_path() / "libztc_outside_filters.so";
  void* handle = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return E_FAIL;
  auto function = reinterpret_cast<HRESULT (*)()>(dlsym(handle, entry));
  HRESULT hr = function != nullptr ? function() : E_FAIL;
  dlclose(handle);
  return hr;
}
}  // namespace

HRESULT RegisterOutsideFilters() {
  return CallPlugin("DllRegisterServer");
}
HRESULT UnregisterOutsideFilters() {
  return CallPlugin("DllUnregisterServer");
}

}  // namespace dshow

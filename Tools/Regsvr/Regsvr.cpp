// ztc_regsvr [/u] [/s] plugin...
// Loads each plug-in and calls its DllRegisterServer (or, with /u, DllUnregisterServer), so that its classes
// are registered under the system root's HKEY_CLASSES_ROOT. Exit code 0 when every call succeeded,
// 3 when a plug-in cannot be loaded, 4 when it lacks the entry point, 5 when the entry point failed.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Com/ComApi.h"

namespace {

using EntryPoint = HRESULT (*)();

int Run(const std::string& plugin, bool unregister, bool silent) {
  const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  void* handle = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "ztc_regsvr: the module \"%s\" failed to load: %s\n", plugin.c_str(), dlerror());
    return 3;
  }
  auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, entryName));
  if (!entry) {
    std::fprintf(stderr, "ztc_regsvr: the module \"%s\" was loaded but the entry point %s was not found.\n",
                 plugin.c_str(), entryName);
    return 4;
  }
  const HRESULT hr = entry();
  if (FAILED(hr)) {
    std::fprintf(stderr, "ztc_regsvr: %s in \"%s\" failed with error code 0x%08X.\n", entryName,
                 plugin.c_str(), static_cast<unsigned>(hr));
    return 5;
  }
  if (!silent) std::printf("%s in %s succeeded.\n", entryName, plugin.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false, silent = false;
  std::vector<std::string> plugins;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "/u" || argument == "-u" || argument == "/U") {
      unregister = true;
    } else if (argument == "/s" || argument == "-s" || argument == "/S") {
      silent = true;
    } else {
      plugins.push_back(argument);
    }
  }
  if (plugins.empty()) {
    std::fprintf(stderr, "usage: ztc_regsvr [/u] [/s] plugin...\n");
    return 2;
  }
  CoInitialize(nullptr);
  int result = 0;
  for (const auto& plugin : plugins)
    if (int status = Run(plugin, unregister, silent); status != 0 && result == 0) result = status;
  CoUninitialize();
  return result;
}

#pragma once
// Loading one of the extension plug-ins of the build and calling its registration entry points.

#include "Platform/Com/Unknown.h"

namespace boardtest {

class ExtensionPlugin {
 public:
  // fileName in the build's binary folder, e.g. "Cabrix.so"; the plug-in stays loaded.
  explicit ExtensionPlugin(const char* fileName);
  bool Loaded() const { return handle_ != nullptr; }
  HRESULT Register() const { return Call("DllRegisterServer"); }
  HRESULT Unregister() const { return Call("DllUnregisterServer"); }

 private:
  HRESULT Call(const char* entry) const;
  void* handle_ = nullptr;
};

}  // namespace boardtest

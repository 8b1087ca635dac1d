#pragma once
// The checker's registry key HKEY_CURRENT_USER\Software\Norwend\Lumivet\Settings: typed values read and
// written as the registry keeps them (type and data bytes).

#include <optional>
#include <string>
#include <vector>

#include "Platform/Com/WinTypes.h"

namespace lumivet {

inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

struct RegistryValue {
  DWORD type = 0;
  std::vector<BYTE> data;
};

class SettingsKey {
 public:
  // Opens the key for reading and writing, creating it when missing.
  bool Create();
  // The value when it exists and holds at most maxBytes bytes.
  std::optional<RegistryValue> QueryValue(const std::string& name, DWORD maxBytes) const;
  bool SetValue(const std::string& name, DWORD type, const BYTE* data, DWORD size);

 private:
  std::string folder_;
};

}  // namespace lumivet

// Helper process for the registry tests.
//   write <HKCU subkey> <prefix> <count>: sets REG_DWORD values <prefix>0 .. <prefix><count-1> one at a time,
//                                         printing each index to stdout once its call has returned
//   check <HKCU subkey> <name> <text>:   exit 0 when the value is REG_SZ holding text and its zero
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/Registry/Registry.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const std::string mode = argv[1];
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, argv[2], 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 3;
  int result = 0;
  if (mode == "write") {
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count && result == 0; ++i) {
      const std::string name = argv[3] + std::to_string(i);
      const DWORD value = static_cast<DWORD>(i);
      if (RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value) != ERROR_SUCCESS) {
        result = 4;
      } else {
        std::printf("%d\n", i);
        std::fflush(stdout);
      }
    }
  } else if (mode == "check") {
    char buffer[256];
    DWORD type = 0, size = sizeof buffer;
    if (RegQueryValueEx(key, argv[3], nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ || size != std::strlen(argv[4]) + 1 || std::memcmp(buffer, argv[4], size) != 0)
      result = 5;
  } else {
    result = 2;
  }
  RegCloseKey(key);
  return result;
}

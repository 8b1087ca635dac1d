// The machine description parser against any text: it accepts or refuses, never crashes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Board/MachineDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<board::BoardConfig> boards;
  std::string error;
  if (!board::ParseMachineDescription(std::string_view(reinterpret_cast<const char*>(data), size), boards,
                                      error)) {
    if (!boards.empty() || error.empty()) __builtin_trap();
  }
  return 0;
}

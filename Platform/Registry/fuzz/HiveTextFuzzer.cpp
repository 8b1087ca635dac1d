// Hive files are outside input: any text parses without harm, and its text form parses back the same with
// no line taken for damaged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Registry/HiveTree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ztc::registry::HiveTree;
  const HiveTree tree = HiveTree::FromText(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string text = tree.ToText("HKEY_LOCAL_MACHINE", "x");
  std::size_t damaged = 0;
  if (HiveTree::FromText(text, &damaged).ToText("HKEY_LOCAL_MACHINE", "x") != text || damaged != 0)
    std::abort();
  return 0;
}

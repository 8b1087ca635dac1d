// Parameter strings carry file names a user chose: any text splits without harm, and a text without quotes or
// backslashes splits exactly at its blanks.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Platform/Files/Process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto arguments = ztc::files::SplitCommandLine(text);
  if (text.find_first_of("\"\\") != std::string_view::npos) return 0;
  std::vector<std::string> expected;
  std::string current;
  bool in = false;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (in) expected.push_back(current);
      current.clear();
      in = false;
    } else {
      current += c;
      in = true;
    }
  }
  if (in) expected.push_back(current);
  if (arguments != expected) std::abort();
  return 0;
}

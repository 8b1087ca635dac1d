#include "Platform/Files/SystemLog.h"

#include <cstdio>
#include <string>

namespace ztc {

void LogSystemEvent(std::string_view source, std::string_view text) {
  // One write per line, so lines of threads and processes side by side do not mix.
  std::string line(source);
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace ztc

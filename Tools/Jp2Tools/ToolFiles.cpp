// Command lines and whole-file reading and writing of the tools.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Files/Paths.h"
#include "Tools/Jp2Tools/Jp2Pieces.h"

namespace jp2tools {

// Sets valid only at the very end, once every argument was understood and both paths are
// non-empty. Each early return leaves it at its default, which the tools' main functions answer
// with exit code 2. An option that needs a value but stands last also ends up in the final else.
ToolOptions ParseOptions(int argc, char** argv) {
  ToolOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "-i" && hasValue) {
      options.input = argv[++i];
    } else if (arg == "-o" && hasValue) {
      options.output = argv[++i];
    } else if (arg == "-rate" && hasValue) {
      std::string list = argv[++i];
      size_t start = 0;
      // With <= a trailing comma still yields one more item: for "1," the second round starts at
      // 2, equal to the size, and the empty item is refused.
      while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string item =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        const double rate = std::strtod(item.c_str(), &end);
        // The whole item must be a number, so "0.5x" fails; !(rate > 0) also refuses NaN, which
        // rate <= 0 would let through.
        if (item.empty() || *end != '\0' || !(rate > 0)) return options;
        options.rates.push_back(rate);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (arg == "-reduce" && hasValue) {
      options.reduce = std::atoi(argv[++i]);
      if (options.reduce < 0) return options;
    } else if (arg.rfind("Clayers=", 0) == 0) {
      options.layers = std::atoi(arg.c_str() + 8);
      // Counts below 1 are refused because the transcoder reads 0 as no limit given and passes
      // 0xFFFF instead.
      if (options.layers < 1) return options;
    } else if (arg == "-quiet") {
    } else {
      return options;
    }
  }
  options.valid = !options.input.empty() && !options.output.empty();
  return options;
}

std::string Native(const std::string& path) {
  return ztc::files::NativePath(path).string();
}

std::optional<Bytes> ReadWholeFile(const std::string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool WriteFileInPlace(const std::string& path, const Bytes& bytes) {
  const std::filesystem::path target = Native(path);
  std::filesystem::path temporary = target;
  // The temporary file lies beside the target so that the rename stays within one file system, and
  // the process id keeps tools running at the same time apart.
  temporary += ".part" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(temporary);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

}  // namespace jp2tools

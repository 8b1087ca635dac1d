// JP2 boxes: finding the code-stream and checking the fixed preamble.
#include <cstring>

#include "Tools/Jp2Tools/Jp2Pieces.h"

namespace jp2tools {

namespace {

std::uint32_t Be32(const Bytes& b, size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}

bool TypeIs(const Bytes& b, size_t at, const char* type) {
  return std::memcmp(&b[at], type, 4) == 0;
}

}  // namespace

std::optional<Bytes> CodeStreamOf(const Bytes& file) {
  if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0x4F) return file;
  size_t at = 0;
  while (at + 8 <= file.size()) {
    std::uint64_t length = Be32(file, at);
    size_t header = 8;
    if (length == 1) {
      if (at + 16 > file.size()) return std::nullopt;
      length = (std::uint64_t{Be32(file, at + 8)} << 32) | Be32(file, at + 12);
      header = 16;
    }
    const bool toEnd = length == 0;
    if (!toEnd && length < header) return std::nullopt;
    // Compared against what is left, so an 8-byte length near 2^64 cannot wrap around.
    const bool pastEnd = length > file.size() - at;
    if (TypeIs(file, at + 4, "jp2c")) {
      // A box longer than the file (as a reduced file's copied header states) ends at the file's end.
      const size_t start = at + header;
      const size_t end = toEnd || pastEnd ? file.size() : static_cast<size_t>(at + length);
      return Bytes(file.begin() + static_cast<std::ptrdiff_t>(start),
                   file.begin() + static_cast<std::ptrdiff_t>(end));
    }
    if (toEnd || pastEnd) return std::nullopt;
    at += static_cast<size_t>(length);
  }
  return std::nullopt;
}

bool HasPlainPreamble(const Bytes& jp2) {
  return jp2.size() > kJp2PreambleSize + 2 && Be32(jp2, 0) == 12 && TypeIs(jp2, 4, "jP  ") &&
         Be32(jp2, 12) == 20 && TypeIs(jp2, 16, "ftyp") && Be32(jp2, 32) == 45 && TypeIs(jp2, 36, "jp2h") &&
         TypeIs(jp2, 44, "ihdr") && TypeIs(jp2, 66, "colr") && TypeIs(jp2, 81, "jp2c") && jp2[85] == 0xFF &&
         jp2[86] == 0x4F;
}

}  // namespace jp2tools

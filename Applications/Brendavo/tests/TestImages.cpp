/*
 * Builds an uncompressed 24-bit BMP in memory, byte by byte and low byte first, so that neither
 * struct padding nor the machine's byte order matters, and writes it out in one piece. Reading and
 * writing are binary, which keeps line-end translation away from the data.
 */
#include "Applications/Brendavo/tests/TestImages.h"

#include <fstream>
#include <iterator>

namespace brendavo::testing {

namespace {
void Le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
}  // namespace

void WriteBmp24(const std::filesystem::path& path, int width, int height,
                const std::function<std::uint32_t(int, int)>& colour) {
  // Rows are padded to a multiple of 4 bytes: width 2 needs 6 and takes 8.
  const int stride = (width * 3 + 3) & ~3;
  std::vector<std::uint8_t> bmp{'B', 'M'};
  Le(bmp, 54 + stride * height, 4);
  Le(bmp, 0, 4);
  Le(bmp, 54, 4);
  Le(bmp, 40, 4);
  Le(bmp, width, 4);
  Le(bmp, height, 4);
  Le(bmp, 1, 2);
  Le(bmp, 24, 2);
  for (int i = 0; i < 6; ++i) Le(bmp, 0, 4);
  // A positive height in the header means the bottom row comes first.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = colour(x, y);
      bmp.push_back(static_cast<std::uint8_t>(c));
      bmp.push_back(static_cast<std::uint8_t>(c >> 8));
      bmp.push_back(static_cast<std::uint8_t>(c >> 16));
    }
    for (int pad = width * 3; pad < stride; ++pad) bmp.push_back(0);
  }
  WriteAll(path, bmp);
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened also gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace brendavo::testing

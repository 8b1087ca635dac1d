/*
 * Builds BMP files in memory from a formula for each pixel, so a test can compute the colour it
 * should read back instead of storing reference pictures. MakeBmp writes the headers, the palette
 * if there is one, and then the padded rows; ExpectedColour uses the same palette and colour
 * functions, which keeps file and expectation in step. WritePhotoBmp takes a finished 24-bit file
 * and overwrites only its pixels.
 */
#include "Platform/Imaging/Testing/BmpFixture.h"

#include <cmath>
#include <fstream>

namespace ztc::imaging::testing {

namespace {

// BMP fields are little-endian: 0x1234 is written as 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

int PaletteSize(int bitCount) {
  return bitCount <= 8 ? 1 << bitCount : 0;
}

// Red rises and green falls along the palette, while blue jumps by 37 per entry. With 4 bits,
// index 5 gives red 5 * 255 / 15 = 85, green 170 and blue 185. Only for palette depths: otherwise
// count is 0.
std::uint32_t PaletteEntry(int bitCount, int index) {
  const int count = PaletteSize(bitCount);
  const std::uint32_t r = static_cast<std::uint32_t>(index * 255 / (count - 1));
  const std::uint32_t g = static_cast<std::uint32_t>(255 - r);
  const std::uint32_t b = static_cast<std::uint32_t>((index * 37) & 0xFF);
  return (r << 16) | (g << 8) | b;
}

// Each row starts 3 entries further on than the one before, so in a 16-entry palette row 1 begins
// at index 3. The remainder keeps the index inside the palette.
int PaletteIndex(const BmpSpec& spec, int x, int y) {
  return (x + 3 * y) % PaletteSize(spec.bitCount);
}

std::uint32_t DirectColour(int x, int y) {
  const std::uint32_t r = static_cast<std::uint32_t>((x * 16) & 0xFF);
  const std::uint32_t g = static_cast<std::uint32_t>((y * 24) & 0xFF);
  const std::uint32_t b = static_cast<std::uint32_t>(((x + y) * 8) & 0xFF);
  return (r << 16) | (g << 8) | b;
}

}  // namespace

std::uint32_t ExpectedColour(const BmpSpec& spec, int x, int y) {
  if (spec.bitCount <= 8) return PaletteEntry(spec.bitCount, PaletteIndex(spec, x, y));
  std::uint32_t colour = DirectColour(x, y);
  // Five bits per channel survive in the file. The steps of 16, 24 and 8 in DirectColour already
  // leave the low three bits clear, so nothing is lost.
  if (spec.bitCount == 16) colour &= 0xF8F8F8;
  return colour;
}

std::vector<std::uint8_t> MakeBmp(const BmpSpec& spec) {
  // Rows are padded to whole 4-byte units: 13 pixels of 24 bits are 312 bits, (312 + 31) / 32 = 10
  // units, so 40 bytes for 39 bytes of pixels.
  const int stride = ((spec.width * spec.bitCount + 31) / 32) * 4;
  const int palette = PaletteSize(spec.bitCount);
  // Pixels start after both headers and 4 bytes per palette entry: 62 for 1 bit, 54 without a
  // palette.
  const std::uint32_t offset = 14 + 40 + 4 * palette;
  const std::uint32_t size = offset + static_cast<std::uint32_t>(stride * spec.height);
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, size);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(spec.width));
  Put32(out, static_cast<std::uint32_t>(spec.topDown ? -spec.height : spec.height));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(spec.bitCount));
  Put32(out, 0);  // BI_RGB
  Put32(out, static_cast<std::uint32_t>(stride * spec.height));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, static_cast<std::uint32_t>(palette));
  Put32(out, 0);
  for (int i = 0; i < palette; ++i) Put32(out, PaletteEntry(spec.bitCount, i));
  for (int row = 0; row < spec.height; ++row) {
    // Without topDown the bottom row comes first in the file: with height 7, file row 0 holds y =
    // 6.
    const int y = spec.topDown ? row : spec.height - 1 - row;
    std::vector<std::uint8_t> line(static_cast<size_t>(stride), 0);
    for (int x = 0; x < spec.width; ++x) {
      const std::uint32_t c = ExpectedColour(spec, x, y);
      const std::uint8_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      switch (spec.bitCount) {
        case 1:
        case 4:
        case 8: {
          const int index = PaletteIndex(spec, x, y);
          const int bit = x * spec.bitCount;
          // The leftmost pixel takes the highest bits of its byte. With 4 bits, x = 2 starts at
          // bit 8 and shifts by 4, the upper half of byte 1; x = 3 starts at bit 12 and shifts by
          // 0, the lower half.
          line[bit / 8] |= static_cast<std::uint8_t>(index << (8 - spec.bitCount - bit % 8));
          break;
        }
        case 16: {
          // Red sits in bits 10 to 14, green in 5 to 9, blue in 0 to 4. Pixel (1, 2) has the
          // channels 16, 48 and 24, so v = 2048 + 192 + 3 = 0x8C3, stored as C3 08.
          const std::uint16_t v = static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
          line[x * 2] = v & 0xFF;
          line[x * 2 + 1] = v >> 8;
          break;
        }
        case 24:
          line[x * 3] = b;
          line[x * 3 + 1] = g;
          line[x * 3 + 2] = r;
          break;
        case 32:
          line[x * 4] = b;
          line[x * 4 + 1] = g;
          line[x * 4 + 2] = r;
          line[x * 4 + 3] = 0;
          break;
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

void WriteBmp(const std::filesystem::path& path, const BmpSpec& spec) {
  const std::vector<std::uint8_t> bytes = MakeBmp(spec);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WritePhotoBmp(const std::filesystem::path& path, int width, int height) {
  BmpSpec spec{width, height, 24, false};
  std::vector<std::uint8_t> bytes = MakeBmp(spec);
  const int stride = ((width * 24 + 31) / 32) * 4;
  // The 14 + 40 header bytes; a 24-bit file has no palette.
  const size_t offset = 54;
  for (int row = 0; row < height; ++row) {
    const int y = height - 1 - row;
    for (int x = 0; x < width; ++x) {
      const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
      const double base = 128 + 90 * std::sin(fx * 7.0 + fy * 3.0) * std::cos(fy * 5.0);
      // Two sine waves plus a repeatable pseudo-noise of -11 to 11 give the encoder fine detail to
      // drop at low quality, without a random generator.
      const double detail = 25 * std::sin(x * 0.9) * std::sin(y * 0.7) + ((x * 7919 + y * 104729) % 23) - 11;
      // Converting a double outside 0 to 255 to a byte is undefined, so the value is limited
      // first.
      auto clamp = [](double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      std::uint8_t* p = &bytes[offset + static_cast<size_t>(row * stride + x * 3)];
      p[0] = clamp(base + detail - 40 * fx);
      p[1] = clamp(base * 0.8 + detail + 30 * fy);
      p[2] = clamp(255 - base + detail);
    }
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace ztc::imaging::testing

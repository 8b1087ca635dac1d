#pragma once
// Tests: small BMP files of any bit count written byte by byte, with a known picture.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ztc::imaging::testing {

struct BmpSpec {
  int width = 16;
  int height = 8;
  int bitCount = 24;     // 1, 4, 8 (palette), 16 (5-5-5), 24, 32
  bool topDown = false;  // negative height in the header
};

// The colour of pixel (x, y) as the file stores it, 0xRRGGBB; palette files use the palette's entries,
// 16-bit files colours whose channels are multiples of 8.
std::uint32_t ExpectedColour(const BmpSpec& spec, int x, int y);

std::vector<std::uint8_t> MakeBmp(const BmpSpec& spec);
void WriteBmp(const std::filesystem::path& path, const BmpSpec& spec);

// A photo-like 24-bit picture (smooth shading with some detail), so that compressed sizes follow quality.
void WritePhotoBmp(const std::filesystem::path& path, int width, int height);

}  // namespace ztc::imaging::testing

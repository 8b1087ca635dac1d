#pragma once
// Tests: 24-bit BMP files of a given picture, and whole files read back.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace brendavo::testing {

// colour(x, y) = 0xRRGGBB
void WriteBmp24(const std::filesystem::path& path, int width, int height,
                const std::function<std::uint32_t(int, int)>& colour);
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace brendavo::testing

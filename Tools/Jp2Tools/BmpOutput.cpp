/*
 * Lays out a complete BMP file in memory: file header, info header, a palette for grey pictures,
 * then the pixel rows. The Put helpers append little-endian values, so the order of the calls is
 * the file layout. Sizes are worked out first because the headers state them ahead of the pixels.
 */
#include "Tools/Jp2Tools/Jp2Pieces.h"

namespace jp2tools {

namespace {
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
}  // namespace

Bytes BmpOf(const Picture& picture) {
  const bool grey = picture.components == 1;
  const int bits = grey ? 8 : 24;
  // Rows are padded to whole 4-byte units: 5 colour pixels take 15 bytes, and (120+31)/32*4 gives
  // 16.
  const std::uint32_t stride = static_cast<std::uint32_t>(((picture.width * bits + 31) / 32) * 4);
  const std::uint32_t palette = grey ? 256 : 0;
  const std::uint32_t offset = 14 + 40 + 4 * palette;
  const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(picture.height);
  Bytes out;
  out.reserve(offset + dataSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + dataSize);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(picture.width));
  Put32(out, static_cast<std::uint32_t>(picture.height));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bits));
  Put32(out, 0);
  Put32(out, dataSize);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, palette);
  Put32(out, 0);
  for (std::uint32_t i = 0; i < palette; ++i) Put32(out, (i << 16) | (i << 8) | i);
  const int n = picture.components;
  // A positive height means bottom-up rows, while Picture holds them top to bottom.
  for (int row = picture.height - 1; row >= 0; --row) {
    const size_t lineStart = out.size();
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &picture.samples[(static_cast<size_t>(row) * picture.width + x) * n];
      if (grey) {
        out.push_back(p[0]);
      } else {
        // BMP stores blue first.
        out.push_back(p[2]);
        out.push_back(p[1]);
        out.push_back(p[0]);
      }
    }
    out.resize(lineStart + stride, 0);
  }
  return out;
}

}  // namespace jp2tools

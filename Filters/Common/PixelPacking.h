#pragma once
// ePixelPacking: a 16-bit value, high byte the sample depth index, low byte the packing code.

#include <cstdint>

#include "Platform/Base/WinTypes.h"

using ePixelPacking = WORD;

enum ePackingCode : BYTE {
  PACKING_8BIT_Y = 0x14,
  PACKING_8BIT_YUY2 = 0x15,
  PACKING_8BIT_YYUV = 0x16,
  PACKING_8BIT_UVUV = 0x17,
  PACKING_16BIT_Y = 0x18,
  PACKING_16BIT_YUY2 = 0x19,
  PACKING_16BIT_YYUV = 0x1A,
  PACKING_16BIT_UVUV = 0x1B,
};

constexpr int kPackingDepthCount = 5;  // depth indexes 0-4: 8, 10, 12, 14, 16 bits

constexpr ePixelPacking MakePixelPacking(BYTE depthIndex, BYTE packingCode) {
  return static_cast<ePixelPacking>((depthIndex << 8) | packingCode);
}
constexpr BYTE PackingDepthIndex(ePixelPacking packing) {
  return static_cast<BYTE>(packing >> 8);
}
constexpr BYTE PackingCode(ePixelPacking packing) {
  return static_cast<BYTE>(packing & 0xFF);
}

// Bits per sample of a depth index (8 + 2 x index); 0 for an index above 4.
int BitsPerSample(BYTE depthIndex);

// Bytes per pixel of the frame data for a packing code; 0 for an unknown code.
int BytesPerPixel(BYTE packingCode);

// Frame data length of a raw frame: width x height x bytes per pixel (0 for an unknown code).
std::uint64_t RawFrameLength(WORD width, WORD height, ePixelPacking packing);

// The texts shown for depth indexes and packing codes; nullptr for values outside the tables.
const char* DepthText(BYTE depthIndex);
const char* PackingText(BYTE packingCode);

#pragma once
// Conversion of a still image into one raw sample record: every pair of neighbouring pixels is turned from
// RGB into studio-range YCbCr and packed in one of eight packings at one of five sample depths.

#include <cstddef>
#include <functional>
#include <vector>

#include "Filters/Common/PixelPacking.h"
#include "Platform/Base/WinTypes.h"

namespace brendavo {

constexpr int kPackingCount = 8;
constexpr int kDepthCount = 5;
// Spare bytes behind every record buffer.
constexpr std::size_t kRecordSpare = 100;

struct tYCbCr {
  int y, cb, cr;
};

// Integer studio-range conversion (arithmetic right shifts).
tYCbCr RgbToYCbCr(int r, int g, int b);

// Bytes of one pixel pair in a packing index (2, 4 or 8); 0 for an index outside 0-7.
int PairBytes(int packingIndex);
// Frame data length of an image of the low 16 bits of width and height.
DWORD PayloadLength(UINT width, UINT height, int packingIndex);
// Record packing field: depth index x 256 + 0x14 + packing index.
ePixelPacking PackingField(int depthIndex, int packingIndex);
// 3 for 1920 wide, 6 for 1280 wide, else 0 (from the low 16 bits of the width).
BYTE VideoModeForWidth(UINT width);

// Reads the 8-bit red, green and blue of one pixel.
using PixelReader = std::function<void(UINT x, UINT y, BYTE& r, BYTE& g, BYTE& b)>;

// The whole record (14-byte header, payload, spare bytes) of an image of even width. The record to write
// is the first 14 + PayloadLength bytes.
std::vector<BYTE> BuildSourceRecord(UINT width, UINT height, int depthIndex, int packingIndex,
                                    const PixelReader& pixel);

}  // namespace brendavo

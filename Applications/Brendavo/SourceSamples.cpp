/*
 * Turns pixels into the bytes of one raw record. BuildSourceRecord sizes the buffer with
 * PayloadLength, writes the header, then walks the image pair by pair, converting with RgbToYCbCr
 * and emitting samples in the order a table gives for the packing. The byte counts and the sample
 * orders share one index and must agree, or the payload would not match its computed length.
 */
#include "Applications/Brendavo/SourceSamples.h"

#include <cstring>

#include "Filters/Common/StreamFile.h"

namespace brendavo {

namespace {

// Entries 4 to 7 repeat 0 to 3 with two bytes a sample, so each is doubled.
constexpr int kPairBytes[kPackingCount] = {2, 4, 4, 2, 4, 8, 8, 4};

enum Sample { Y0, Y1, U, V };
// Samples of one pair in the order each packing stores them.
const std::vector<Sample> kPairOrder[kPackingCount] = {
    {Y0, Y1}, {Y0, U, Y1, V}, {Y0, Y1, U, V}, {U, V}, {Y0, Y1}, {Y0, U, Y1, V}, {Y0, Y1, U, V}, {U, V},
};

}  // namespace

tYCbCr RgbToYCbCr(int r, int g, int b) {
  // White (255, 255, 255) gives y = (56228 >> 8) + 16 = 235 and cb = cr = 128; the 128 added
  // before each shift rounds the result.
  return {((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, ((112 * b - 38 * r - 74 * g + 128) >> 8) + 128,
          ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128};
}

int PairBytes(int packingIndex) {
  return packingIndex >= 0 && packingIndex < kPackingCount ? kPairBytes[packingIndex] : 0;
}

DWORD PayloadLength(UINT width, UINT height, int packingIndex) {
  // In packing 1 a 4 x 2 image takes 4 * 2 * (4 / 2) = 16 bytes.
  return static_cast<DWORD>(width & 0xFFFF) * (height & 0xFFFF) * (PairBytes(packingIndex) / 2);
}

ePixelPacking PackingField(int depthIndex, int packingIndex) {
  return static_cast<ePixelPacking>(depthIndex * 256 + PACKING_8BIT_Y + packingIndex);
}

BYTE VideoModeForWidth(UINT width) {
  switch (width & 0xFFFF) {
    case 1920:
      return 3;
    case 1280:
      return 6;
    default:
      return 0;
  }
}

std::vector<BYTE> BuildSourceRecord(UINT width, UINT height, int depthIndex, int packingIndex,
                                    const PixelReader& pixel) {
  const WORD w = static_cast<WORD>(width);
  const WORD h = static_cast<WORD>(height);
  const DWORD length = PayloadLength(w, h, packingIndex);
  std::vector<BYTE> record(sizeof(tRawSampleRecordHeader) + length + kRecordSpare, 0);
  const tRawSampleRecordHeader header =
      MakeRawSampleRecordHeader(length, w, h, PackingField(depthIndex, packingIndex));
  std::memcpy(record.data(), &header, sizeof header);

  const bool words = packingIndex >= 4;
  const int shift = 2 * depthIndex;
  // The packing index must be 0 to 7, because it selects the table row directly.
  const std::vector<Sample>& order = kPairOrder[packingIndex];
  BYTE* out = record.data() + sizeof header;
  for (UINT y = 0; y < h; ++y) {
    for (UINT x = 0; x + 1 < w; x += 2) {
      BYTE r0, g0, b0, r1, g1, b1;
      pixel(x, y, r0, g0, b0);
      pixel(x + 1, y, r1, g1, b1);
      const tYCbCr first = RgbToYCbCr(r0, g0, b0);
      const tYCbCr second = RgbToYCbCr(r1, g1, b1);
      const int samples[4] = {first.y, second.y, (first.cb + second.cb) / 2, (first.cr + second.cr) / 2};
      for (Sample s : order) {
        if (words) {
          // Depth index 4 shifts by 8, so 235 becomes 0xEB00 and is stored low byte first as 00
          // EB.
          const unsigned value = static_cast<unsigned>(samples[s]) << shift;
          *out++ = static_cast<BYTE>(value);
          *out++ = static_cast<BYTE>(value >> 8);
        } else {
          *out++ = static_cast<BYTE>(samples[s]);
        }
      }
    }
  }
  return record;
}

}  // namespace brendavo

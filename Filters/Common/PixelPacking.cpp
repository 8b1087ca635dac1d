/*
 * Answers size and text questions about pixel packings, from one table for the packing codes and
 * from the index itself for the sample depth. Unknown values yield 0 or nullptr instead of an
 * error, so callers must check for them.
 */
#include "Filters/Common/PixelPacking.h"

namespace {

struct PackingRow {
  BYTE code;
  int bytesPerPixel;
  const char* text;
};

// Size and text share a row, so a new code needs one entry here to be known to both lookups.
constexpr PackingRow kPackings[] = {
    {PACKING_8BIT_Y, 1, "8-bit Y"},         {PACKING_8BIT_YUY2, 2, "8-bit YUY2"},
    {PACKING_8BIT_YYUV, 2, "8-bit YYUV"},   {PACKING_8BIT_UVUV, 1, "8-bit UVUV"},
    {PACKING_16BIT_Y, 2, "16-bit Y"},       {PACKING_16BIT_YUY2, 4, "16-bit  YUY2"},
    {PACKING_16BIT_YYUV, 4, "16-bit YYUV"}, {PACKING_16BIT_UVUV, 2, "16-bit UVUV"},
};

const PackingRow* FindPacking(BYTE code) {
  for (const PackingRow& row : kPackings) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace

int BitsPerSample(BYTE depthIndex) {
  return depthIndex < kPackingDepthCount ? 8 + 2 * depthIndex : 0;
}

int BytesPerPixel(BYTE packingCode) {
  const PackingRow* row = FindPacking(packingCode);
  return row ? row->bytesPerPixel : 0;
}

std::uint64_t RawFrameLength(WORD width, WORD height, ePixelPacking packing) {
  // The cast makes the whole product 64-bit. 720 x 576 in 8-bit YUY2 gives 829440 bytes; the depth
  // index in the high byte has no influence.
  return static_cast<std::uint64_t>(width) * height * BytesPerPixel(PackingCode(packing));
}

const char* DepthText(BYTE depthIndex) {
  // The order must follow the depth indexes, since the index selects the text directly.
  constexpr const char* texts[kPackingDepthCount] = {"8-bit", "10-bit", "12-bit", "14-bit", "16-bit"};
  return depthIndex < kPackingDepthCount ? texts[depthIndex] : nullptr;
}

const char* PackingText(BYTE packingCode) {
  const PackingRow* row = FindPacking(packingCode);
  return row ? row->text : nullptr;
}

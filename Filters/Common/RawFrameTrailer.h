#pragma once
// The 6-byte big-endian trailer at the end of every uncompressed raw-frames sample.

#include <cstddef>
#include <optional>
#include <span>

#include "Filters/Common/BigEndian.h"
#include "Platform/Base/WinTypes.h"

struct tRawFrameTrailer {
  BYTE width[2];    // line width as the codec is to be programmed
  BYTE height[2];   // number of lines
  BYTE packing[2];  // ePixelPacking; bit 7 of the first byte: unchanged since the previous frame

  WORD Width() const { return ztc::ReadBe16(width); }
  WORD Height() const { return ztc::ReadBe16(height); }
  WORD Packing() const { return ztc::ReadBe16(packing); }
  // Width, height and packing as in the previous frame; bytes 0-3 then carry nothing.
  bool IsUnchanged() const { return (packing[0] & 0x80) != 0; }
};
static_assert(sizeof(tRawFrameTrailer) == 6);
static_assert(offsetof(tRawFrameTrailer, height) == 2);
static_assert(offsetof(tRawFrameTrailer, packing) == 4);

constexpr std::size_t kRawFrameTrailerSize = sizeof(tRawFrameTrailer);

tRawFrameTrailer MakeRawFrameTrailer(WORD width, WORD height, WORD packing);

// The last six bytes of a sample; nothing when the sample is shorter than the trailer.
std::optional<tRawFrameTrailer> ReadRawFrameTrailer(std::span<const BYTE> sample);

// Frame data length of a sample that ends with the trailer (0 for a sample too short to hold one).
std::size_t RawFrameDataLength(std::span<const BYTE> sample);

// Writes 80 00 into trailer bytes 4-5 and leaves bytes 0-3 as they are. The trailer must be 6 bytes.
void MarkRawFrameTrailerUnchanged(std::span<BYTE, kRawFrameTrailerSize> trailer);

/*
 * Works from the end of a sample: the trailer is its last six bytes, so the frame data is whatever
 * comes before them.
 */
#include "Filters/Common/RawFrameTrailer.h"

#include <cstring>

tRawFrameTrailer MakeRawFrameTrailer(WORD width, WORD height, WORD packing) {
  tRawFrameTrailer trailer;
  ztc::WriteBe16(trailer.width, width);
  ztc::WriteBe16(trailer.height, height);
  ztc::WriteBe16(trailer.packing, packing);
  return trailer;
}

std::optional<tRawFrameTrailer> ReadRawFrameTrailer(std::span<const BYTE> sample) {
  if (sample.size() < kRawFrameTrailerSize) return std::nullopt;
  tRawFrameTrailer trailer;
  // The copy holds for a sample at any alignment, and the result does not refer back to the
  // sample.
  std::memcpy(&trailer, sample.data() + sample.size() - kRawFrameTrailerSize, kRawFrameTrailerSize);
  return trailer;
}

std::size_t RawFrameDataLength(std::span<const BYTE> sample) {
  return sample.size() < kRawFrameTrailerSize ? 0 : sample.size() - kRawFrameTrailerSize;
}

void MarkRawFrameTrailerUnchanged(std::span<BYTE, kRawFrameTrailerSize> trailer) {
  // Sets the bit that IsUnchanged tests and overwrites the packing value.
  trailer[4] = 0x80;
  trailer[5] = 0x00;
}

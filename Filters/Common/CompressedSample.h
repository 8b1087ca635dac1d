#pragma once
// Finding the segments of a compressed sample: one segment, or chroma then luma in the two-chip modes.

#include <cstddef>
#include <optional>
#include <span>

#include "Filters/Common/NrwHeader.h"

struct tSampleSegments {
  std::span<const BYTE> first;   // the chroma segment of a two-segment sample, else the whole sample
  std::span<const BYTE> second;  // the luma segment; empty for a one-segment sample
  bool IsTwoSegment() const { return !second.empty(); }
};

// Splits a sample by its headers' word counts. A sample whose first header's video mode is 3 or 6 holds two
// segments; each must lie inside the sample (the second needs room for its own header). Refused (nothing):
// a sample shorter than its header, or a segment that would run past the sample's end. Bytes after the two
// segments are not part of either. Any other sample is one segment of its actual length.
std::optional<tSampleSegments> SplitSample(std::span<const BYTE> sample);

// Searches for FF FF FF F0 or F1 from offset 16 on, at offsets below the sample length minus 4, the way the
// stream file checker finds a second header. Never reads outside the sample.
std::optional<std::size_t> FindSecondNrwHeader(std::span<const BYTE> sample);

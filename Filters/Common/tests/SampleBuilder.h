#pragma once
// Builds compressed samples for the tests: segments with real NRW Headers and patterned payloads.

#include <cstdint>
#include <vector>

#include "Filters/Common/NrwHeader.h"
#include "Filters/Common/Testing/Segments.h"

namespace testing_samples {

inline std::vector<BYTE> Segment(BYTE videoMode, DWORD frameNumber, std::size_t payloadLength,
                                 BYTE seed = 0) {
  return filters_testing::PatternedSegment(videoMode, frameNumber, payloadLength, seed);
}

inline std::vector<BYTE> Join(std::vector<BYTE> first, const std::vector<BYTE>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A chroma segment followed by the matching luma segment (video mode minus 1).
inline std::vector<BYTE> TwoSegmentSample(BYTE chromaMode, DWORD frameNumber, std::size_t chromaPayload,
                                          std::size_t lumaPayload) {
  return Join(Segment(chromaMode, frameNumber, chromaPayload, 1),
              Segment(static_cast<BYTE>(chromaMode - 1), frameNumber, lumaPayload, 2));
}

}  // namespace testing_samples

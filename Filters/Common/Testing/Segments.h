#pragma once
// Compressed segments for the stream filter tests: a payload behind its NRW Header, padded to whole words.

#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#include "Filters/Common/NrwHeader.h"

namespace filters_testing {

inline std::vector<BYTE> WithNrwHeader(std::span<const BYTE> payload, DWORD frame, BYTE videoMode) {
  const tNrwHeader header = MakeNrwHeader(frame, videoMode, payload);
  std::vector<BYTE> segment(static_cast<std::size_t>(header.SegmentSize()), 0);
  std::memcpy(segment.data(), &header, sizeof header);
  std::memcpy(segment.data() + sizeof header, payload.data(), payload.size());
  return segment;
}

// A segment whose payload bytes follow a pattern of seed, so that segments of other seeds differ.
inline std::vector<BYTE> PatternedSegment(BYTE videoMode, DWORD frame, std::size_t payloadLength,
                                          BYTE seed = 0) {
  std::vector<BYTE> payload(payloadLength);
  for (std::size_t i = 0; i < payloadLength; ++i) payload[i] = static_cast<BYTE>(seed + i * 7 + i / 251);
  return WithNrwHeader(payload, frame, videoMode);
}

}  // namespace filters_testing

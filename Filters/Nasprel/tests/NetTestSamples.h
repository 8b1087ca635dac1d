#pragma once
// The samples that the network tests send: frame k of a stream of the video mode, of a size that spans
// many datagrams, with a payload that differs from frame to frame.

#include <cstring>
#include <vector>

#include "Filters/Common/NrwHeader.h"
#include "Filters/Common/Testing/Segments.h"
#include "Include/VideoMode.h"

namespace net_testing {

// One segment: its NRW Header and a patterned payload, padded to whole words.
inline std::vector<BYTE> Segment(BYTE videoMode, DWORD frame, std::size_t payloadLength, BYTE seed) {
  return filters_testing::PatternedSegment(videoMode, frame, payloadLength, seed);
}

// Two-segment modes: a chroma and a luma segment of half the length each.
inline std::vector<BYTE> StreamSample(BYTE videoMode, DWORD frame, std::size_t payload) {
  const std::size_t length = payload + (frame % 7) * 911;
  if (!IsChromaVideoMode(videoMode)) return Segment(videoMode, frame, length, static_cast<BYTE>(frame));
  std::vector<BYTE> sample = Segment(videoMode, frame, length / 2, static_cast<BYTE>(frame));
  const std::vector<BYTE> luma =
      Segment(static_cast<BYTE>(videoMode - 1), frame, length - length / 2, static_cast<BYTE>(frame + 1));
  sample.insert(sample.end(), luma.begin(), luma.end());
  return sample;
}

inline LONG HeightOfMode(BYTE videoMode) {
  switch (videoMode) {
    case 0:
      return 244;
    case 1:
      return 288;
    case 3:
      return 540;
    case 6:
      return 720;
    case 8:
      return 480;
    default:
      return 576;
  }
}

}  // namespace net_testing

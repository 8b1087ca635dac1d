#pragma once
// Real JPEG2000 code-streams for the stream filter tests, made and read with OpenJPEG.

#include <optional>
#include <vector>

#include "Platform/Base/WinTypes.h"

namespace filters_testing {

// A bare code-stream (FF 4F ...) of a width x height picture with `components` 8-bit components whose
// pixels depend on `seed`, so that every seed gives another code-stream.
std::vector<BYTE> EncodeCodeStream(int width, int height, int components, int seed);

// A compressed stream file (8-byte header naming the video mode, then SMPL records) of `count` small
// pictures made by EncodeCodeStream.
std::vector<BYTE> MakeCompressedStreamFile(int count, BYTE videoMode);

struct DecodedPicture {
  int width = 0;
  int height = 0;
  int components = 0;
  struct Plane {
    int width = 0;
    int height = 0;
    int precision = 0;  // bits per sample
    std::vector<int> samples;
  };
  std::vector<Plane> planes;  // one per component
};

// Decodes a bare code-stream; nothing when OpenJPEG refuses it.
std::optional<DecodedPicture> DecodeCodeStream(const BYTE* data, std::size_t size);

}  // namespace filters_testing

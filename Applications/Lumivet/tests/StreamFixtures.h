#pragma once
// Fixtures of the checker's tests: real code-streams made by OpenJPEG, NRW segments and stream files; the
// frame files are decoded with OpenJPEG's own command-line decoder (Platform/Testing).

#include <openjpeg.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Testing/OpenJpegDecoder.h"

namespace lumivet::testing {

using Bytes = std::vector<std::uint8_t>;

struct CodeStreamSpec {
  int width = 64;  // of the reference grid
  int height = 48;
  int components = 1;
  int dx = 1;  // horizontal sub-sampling of every component
  std::vector<int> values = {
      128};  // one level per component (the picture is that level, with a fine pattern)
  OPJ_PROG_ORDER order = OPJ_LRCP;
  bool jp2 = false;                // a JP2 file in place of a bare code-stream
  bool zeroTilePartLength = true;  // Psot = 0, as the chip writes it
};

Bytes EncodeCodeStream(const CodeStreamSpec& spec);

// One NRW Header and its payload, padded to whole words.
Bytes MakeSegment(const Bytes& payload, std::uint32_t frameNumber, std::uint8_t videoMode,
                  std::uint8_t fieldId = 0xF0);

// A two-segment sample: the chroma segment (video mode) and then the luma segment (video mode - 1).
Bytes MakeTwoSegmentSample(const Bytes& chroma, const Bytes& luma, std::uint32_t frameNumber,
                           std::uint8_t videoMode);

// A stream file: the 8-byte header, then each record behind "SMPL" and its big-endian length.
Bytes MakeStreamFile(std::uint8_t videoMode, const std::vector<Bytes>& samples);
Bytes StreamFileHeader(std::uint8_t videoMode);
void AppendRecord(Bytes& file, const char tag[4], const Bytes& sample);
void AppendRecordHeader(Bytes& file, const char tag[4], std::uint32_t length);

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);

using ztc::testing::DecodedSize;
using ztc::testing::DecodeWithOpenJpeg;

}  // namespace lumivet::testing

#pragma once
// Decodes the frame files that the viewer opens: a JP2 file (whatever its image header says, the
// code-stream of its jp2c box is decoded as it stands) or a bare code-stream, recognised by content.

#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

struct DecodedComponent {
  int width = 0;
  int height = 0;
  int dx = 1;  // sub-sampling on the reference grid
  int dy = 1;
  int precision = 8;
  bool isSigned = false;
  std::vector<std::int32_t> samples;  // width x height, row by row
};

struct DecodedFrame {
  std::string format;  // "JP2" or "J2C"
  int width = 0;       // of the reference grid
  int height = 0;
  std::vector<DecodedComponent> components;
};

// The code-stream inside a file: a JP2's jp2c box (its length 0 or beyond the file runs to the end), or the
// whole file when it starts with SOC and SIZ. False with a reason otherwise.
bool FindCodeStream(const std::vector<std::uint8_t>& file, std::size_t& offset, std::size_t& length,
                    std::string& format, std::string& error);

bool DecodeFrameFile(const std::vector<std::uint8_t>& file, DecodedFrame& frame, std::string& error);

}  // namespace viewer

#pragma once
// Decoding of one JPEG2000 code-stream (bare, or inside a JP2 file) into 8-bit component planes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dshow::outside {

struct DecodedComponent {
  int width = 0;
  int height = 0;
  int dx = 1;  // horizontal sub-sampling of the component on the image grid
  int dy = 1;
  bool isSigned = false;
  std::vector<int> samples;  // row by row, in the code-stream's precision shifted to 8 bits
};

struct DecodedPicture {
  int width = 0;  // the image grid (SIZ)
  int height = 0;
  std::vector<DecodedComponent> components;
};

// Offset of the code-stream (SOC) in data: 0 for a bare code-stream, the contents of the jp2c box for a JP2
// file (whose image header is not consulted); -1 when there is none.
long FindCodeStream(const std::uint8_t* data, std::size_t size);

// false for anything OpenJPEG cannot decode.
bool DecodeCodeStream(const std::uint8_t* data, std::size_t size, DecodedPicture& picture);

}  // namespace dshow::outside

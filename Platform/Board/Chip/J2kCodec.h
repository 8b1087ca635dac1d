#pragma once
// The chip's JPEG2000 core, over OpenJPEG: encodes one 4:2:2 picture (all three components, luma only, or
// chroma only) with the firmware's settings into a code-stream or a JP2 file, and decodes a code-stream or
// JP2 file back to 8-bit planes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Board/Chip/EncoderSettings.h"
#include "Platform/Board/Chip/VideoTypes.h"

namespace board {

enum class ComponentSet {
  Yuv422,  // Y, Cb, Cr; Cb and Cr sub-sampled 2:1 horizontally
  Luma,    // Y only
  Chroma,  // Cb, Cr; the image size is the full picture, the components sub-sampled 2:1 horizontally
};

// Encodes picture (8-bit samples, scaled to the settings' precision). threads: OpenJPEG worker threads.
// The code-stream has one tile and one tile-part whose length field is 0 (it runs to EOC), and no TLM.
// openJpegSeconds, when given, gets the time spent inside OpenJPEG's calls.
bool EncodePicture(const VideoPicture& picture, ComponentSet set, const EncoderSettings& settings,
                   int threads, std::vector<std::uint8_t>& out, double* openJpegSeconds = nullptr);

struct DecodedImage {
  int width = 0;  // of the image grid (SIZ)
  int height = 0;
  int components = 0;
  int componentWidth[4] = {};
  int componentHeight[4] = {};
  std::vector<std::uint8_t> planes[4];  // 8-bit, unsigned
};

// Decodes a bare code-stream (FF 4F) or a JP2 file (its contiguous code-stream box is decoded directly, the
// image header is not consulted). Trailing padding after EOC is allowed.
bool DecodeCodeStream(const std::uint8_t* data, std::size_t size, int threads, DecodedImage& out,
                      double* openJpegSeconds = nullptr);

// Offset of the code-stream (SOC) in a payload: 0 for a bare code-stream, the jp2c contents for a JP2 file;
// -1 when there is none.
long FindCodeStream(const std::uint8_t* data, std::size_t size);

// Sets the length field (Psot) of the first tile-part of the code-stream at data[start] to 0.
bool ZeroFirstTilePartLength(std::uint8_t* data, std::size_t size, std::size_t start);

}  // namespace board

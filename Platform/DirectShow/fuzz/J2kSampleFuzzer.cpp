// Compressed samples into the software decoder: headers, segment lengths and code-streams from outside.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/DirectShow/OutsideFilters/SoftwareJ2kDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> picture(64 * 32 * 2);
  CSoftwareJ2kDecoder::DecodeSample(data, size, 64, 32, picture.data());
  return 0;
}

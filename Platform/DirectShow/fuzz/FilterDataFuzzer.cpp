// Filter data read back from the registry: any bytes must decode or be refused, never read out of bounds.

#include <cstddef>
#include <cstdint>

#include "Platform/DirectShow/ClassFactoryTemplates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dshow::RegisteredFilter filter;
  if (dshow::DecodeFilterData(data, size, filter)) {
    auto encoded = dshow::EncodeFilterData(filter);
    dshow::RegisteredFilter again;
    if (!dshow::DecodeFilterData(encoded.data(), encoded.size(), again)) __builtin_trap();
  }
  return 0;
}

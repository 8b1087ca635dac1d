// The transcoder's input handling on any bytes: the box walk, then the packet-dropping reduction at a few
// depths; a reduced result must itself reduce again.
#include <cstddef>
#include <cstdint>

#include "Tools/Jp2Tools/Jp2Pieces.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int discard = data[0] & 7;
  const int keep = 1 + ((data[0] >> 3) & 7);
  const jp2tools::Bytes file(data + 1, data + size);
  const std::optional<jp2tools::Bytes> codeStream = jp2tools::CodeStreamOf(file);
  if (!codeStream) return 0;
  if (const auto reduced = jp2tools::ReduceCodeStream(*codeStream, discard, keep)) {
    if (!jp2tools::ReduceCodeStream(*reduced, 0, keep)) __builtin_trap();
  }
  return 0;
}

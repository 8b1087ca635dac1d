// Files of any content through the viewer's search for the code-stream: it is found inside the file or
// refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tools/Viewer/FrameFileDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);
  std::size_t offset = 0, length = 0;
  std::string format, error;
  if (viewer::FindCodeStream(file, offset, length, format, error) &&
      (offset > size || length > size - offset)) {
    std::abort();
  }
  return 0;
}

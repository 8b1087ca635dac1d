// Reads the SIZ marker of a compressed custom-size stream file's first record from arbitrary bytes, and
// turns it into the raw frame format and the media type the file source offers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Filters/Corrasin/SourceMediaFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemorySourceFile file(std::span<const BYTE>(data, size));
  file.Seek(size / 2);
  const std::optional<tSizInfo> siz = ReadFirstRecordSiz(file);
  if (file.Position() != size / 2) std::abort();  // the file is left where it stood
  tRawFrameFormat format{};
  if (siz) {
    format.width = siz->width;
    format.height = siz->height;
    PackingForCodeStream(siz->planes, siz->depth, format.packing, format.fourth);
  }
  BuildSourceMediaFormat(4, false, format, siz);
  return 0;
}

// Walks arbitrary bytes as an MXF file: finds the first picture element and reads a bounded number of
// elements into a buffer of a size taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Filters/Common/NrwHeader.h"
#include "Filters/Corrasin/MxfPictureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t bufferSize = static_cast<std::size_t>(data[0]) << 5;
  MemorySourceFile file(std::span<const BYTE>(data + 1, size - 1));
  tSourceStatistics statistics;
  MxfPictureReader reader(file, statistics);
  if (!reader.SeekFirstElement()) return 0;
  std::vector<BYTE> buffer(bufferSize);
  for (int i = 0; i < 32; ++i) {
    DWORD length = 0;
    if (!reader.ReadElement(buffer, length)) continue;
    if (length > buffer.size()) std::abort();
    const auto header = ReadNrwHeader(buffer);
    if (!header || 32 + 8ull * header->PayloadWords() != length) std::abort();
  }
  return 0;
}

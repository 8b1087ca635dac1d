// Plays arbitrary bytes as a stream file through the file source's reader, compressed and raw, for a bounded
// number of samples, into a buffer of a size taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Filters/Corrasin/StreamRecordSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t bufferSize = 6 + (static_cast<std::size_t>(data[0]) << 4);
  MemorySourceFile file(std::span<const BYTE>(data + 1, size - 1));
  tSourceStatistics statistics;
  StreamRecordSource source(file, statistics);
  std::vector<BYTE> buffer(bufferSize);
  tRawFrameFormat format{};
  DWORD maximum = 0;
  ScanRawIndex(file, format, maximum);
  for (bool raw : {false, true}) {
    file.Seek(raw ? kRawFirstRecord : kCompressedFirstRecord);
    for (int i = 0; i < 64; ++i) {
      tSourceSample sample;
      const bool ok = raw ? source.ReadNextRawRecord(buffer, format, sample)
                          : source.ReadNextSampleRecord(buffer, sample);
      if (ok && sample.length > buffer.size()) std::abort();
    }
  }
  return 0;
}

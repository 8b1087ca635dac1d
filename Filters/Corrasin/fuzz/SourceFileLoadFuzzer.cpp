// Loads arbitrary bytes as the file source does (stream file, raw file, MXF file or any other file), builds
// the media type from what it found and plays a bounded number of samples of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Corrasin/SourceFileInspection.h"
#include "Filters/Corrasin/StreamRecordSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemorySourceFile file(std::span<const BYTE>(data, size));
  tSourceStatistics statistics;
  MxfPictureReader mxf(file, statistics);
  const tInspectedFile found = InspectSourceFile(file, mxf, 0);
  if (found.failure != eLoadFailure::None) return 0;
  tRawFrameFormat format = found.format;
  BuildSourceMediaFormat(static_cast<BYTE>(found.videoMode), found.raw, format, found.siz);
  // The sample buffers as the allocator gives them, kept small so that the fuzzer stays fast.
  std::vector<BYTE> buffer(std::min<DWORD>(found.maximumSampleSize, 1 << 16));
  StreamRecordSource records(file, statistics);
  for (int i = 0; i < 16; ++i) {
    DWORD length = 0;
    tSourceSample sample;
    bool ok = true;
    if (found.kind == kFileKindMxf) {
      ok = mxf.ReadElement(buffer, length);
    } else if (found.kind == kFileKindStream) {
      ok = found.raw ? records.ReadNextRawRecord(buffer, format, sample)
                     : records.ReadNextSampleRecord(buffer, sample);
      length = sample.length;
    }
    if (ok && length > buffer.size()) std::abort();
  }
  return 0;
}

// Feeds arbitrary bytes as a compressed sample to the header reader, the segment split, the second-header
// search and the raw trailer reader; every span they return must lie inside the sample.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "Filters/Common/CompressedSample.h"
#include "Filters/Common/RawFrameTrailer.h"

namespace {

bool Inside(std::span<const BYTE> part, std::span<const BYTE> whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const BYTE> sample(data, size);
  if (const auto header = ReadNrwHeader(sample)) {
    volatile std::uint64_t segmentSize = header->SegmentSize();
    (void)segmentSize;
  }
  if (const auto segments = SplitSample(sample)) {
    if (!Inside(segments->first, sample) || !Inside(segments->second, sample)) std::abort();
    if (segments->IsTwoSegment() && segments->first.size() + segments->second.size() > size) std::abort();
  }
  if (const auto found = FindSecondNrwHeader(sample)) {
    if (*found + 4 > size || !HasNrwSync(sample.subspan(*found))) std::abort();
  }
  if (const auto trailer = ReadRawFrameTrailer(sample)) {
    volatile bool unchanged = trailer->IsUnchanged();
    (void)unchanged;
  }
  return 0;
}

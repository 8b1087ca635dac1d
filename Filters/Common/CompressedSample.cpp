/*
 * Cuts a compressed sample into segments by the word counts in its headers, or scans it for a
 * second header's sync bytes. The returned spans view the caller's bytes, so they are valid only
 * as long as the sample is.
 */
#include "Filters/Common/CompressedSample.h"

#include "Include/VideoMode.h"

std::optional<tSampleSegments> SplitSample(std::span<const BYTE> sample) {
  const std::optional<tNrwHeader> first = ReadNrwHeader(sample);
  if (!first) return std::nullopt;
  if (!IsChromaVideoMode(first->videoMode)) return tSampleSegments{sample, {}};

  const std::uint64_t firstSize = first->SegmentSize();
  // Compared in 64 bits before narrowing, so a huge word count is refused here and subspan stays
  // in range.
  if (firstSize > sample.size()) return std::nullopt;
  const std::span<const BYTE> rest = sample.subspan(static_cast<std::size_t>(firstSize));
  const std::optional<tNrwHeader> second = ReadNrwHeader(rest);
  if (!second) return std::nullopt;
  const std::uint64_t secondSize = second->SegmentSize();
  if (secondSize > rest.size()) return std::nullopt;
  return tSampleSegments{sample.first(static_cast<std::size_t>(firstSize)),
                         rest.first(static_cast<std::size_t>(secondSize))};
}

std::optional<std::size_t> FindSecondNrwHeader(std::span<const BYTE> sample) {
  // Adding to i, rather than subtracting 4 from the size, keeps a very short sample from wrapping
  // to a huge limit.
  for (std::size_t i = kNrwHeaderSize; i + 4 < sample.size(); ++i) {
    if (HasNrwSync(sample.subspan(i))) return i;
  }
  return std::nullopt;
}

#include "Filters/Corrasin/StreamRecordSource.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

#include "Filters/Common/BigEndian.h"
#include "Filters/Common/PixelPacking.h"
#include "Filters/Common/RawFrameTrailer.h"
#include "Filters/Common/StreamFile.h"

namespace {

constexpr std::size_t kRecordHeader = sizeof(tSampleRecordHeader);
constexpr std::size_t kRawRecordHeader = sizeof(tRawSampleRecordHeader);

bool AllZero(std::span<const BYTE> bytes) {
  for (BYTE b : bytes)
    if (b != 0) return false;
  return true;
}

}  // namespace

std::uint64_t LargestRawFrame(WORD width, WORD height) {
  return std::uint64_t{width} * height * 4;
}

StreamRecordSource::StreamRecordSource(SourceFile& file, tSourceStatistics& statistics)
    : file_(file), statistics_(statistics) {}

bool StreamRecordSource::ReadNextSampleRecord(std::span<BYTE> buffer, tSourceSample& sample) {
  sample = {};
  bool wrapped = false;
  for (;;) {
    std::array<BYTE, kRecordHeader> header{};
    const std::uint64_t start = file_.Position();
    const bool whole = file_.Read(header) == static_cast<long long>(header.size());
    const DWORD length = ztc::ReadBe32(header.data() + 4);
    const std::uint64_t left = file_.Size() - std::min(file_.Size(), start + kRecordHeader);
    // The end of the recording: the end of the file, a zero header (the zeroed tail of a recording whose
    // writer was killed) or a record cut off by the end of the file.
    bool end = !whole || AllZero(header) || (HasRecordTag(header) && length > left);
    if (!end) {
      if (!HasRecordTag(header)) {
        file_.Seek(kCompressedFirstRecord);
        return false;
      }
      ++statistics_.recordsRead;
      if (length == 0) {
        ++sample.emptyPeriods;
        continue;
      }
      statistics_.bytesRead += length;
      if (length > buffer.size() || !ReadExactly(file_, buffer.first(length))) {
        file_.Seek(kCompressedFirstRecord);
        return false;
      }
      // Zeros where the sample should be: a record header whose sample never came ends the recording too.
      end = AllZero(buffer.first(length));
      if (end) {
        --statistics_.recordsRead;
        statistics_.bytesRead -= length;
      }
    }
    if (!end) {
      sample.length = length;
      return true;
    }
    // One wrap per call. A second end without a sample in between means the file holds only empty records
    // (the call ends with an empty sample) or none at all (it fails).
    file_.Seek(kCompressedFirstRecord);
    if (wrapped) return sample.emptyPeriods > 0;
    wrapped = true;
  }
}

bool StreamRecordSource::ReadNextRawRecord(std::span<BYTE> buffer, tRawFrameFormat& format,
                                           tSourceSample& sample) {
  sample = {};
  std::array<BYTE, kRawRecordHeader> header{};
  if (!ReadExactly(file_, header)) {
    file_.Seek(kRawFirstRecord);
    if (!ReadExactly(file_, header)) {
      file_.Seek(kRawFirstRecord);
      return false;
    }
  }
  if (!HasRecordTag(header)) {
    file_.Seek(kRawFirstRecord);
    return false;
  }
  const DWORD length = ztc::ReadBe32(header.data() + 4);
  ++statistics_.recordsRead;
  statistics_.bytesRead += length;
  if (length == 0) {
    sample.emptyPeriods = 1;
    return true;
  }
  // The width in pixels for every packing: the codec reads the bytes per pixel from the packing, as for
  // its own YUY2 input.
  const WORD width = ztc::ReadBe16(header.data() + 8);
  const WORD height = ztc::ReadBe16(header.data() + 10);
  const WORD packing = ztc::ReadBe16(header.data() + 12);
  if (buffer.size() < kRawFrameTrailerSize || length > buffer.size() - kRawFrameTrailerSize ||
      !ReadExactly(file_, buffer.first(length))) {
    file_.Seek(kRawFirstRecord);
    return false;
  }

  std::span<BYTE, kRawFrameTrailerSize> trailer(buffer.data() + length, kRawFrameTrailerSize);
  if (width == format.width && height == format.height && packing == format.packing) {
    MarkRawFrameTrailerUnchanged(trailer);
  } else {
    format.width = width;
    format.height = height;
    format.packing = packing;
    const tRawFrameTrailer full = MakeRawFrameTrailer(format.width, format.height, format.packing);
    std::memcpy(trailer.data(), &full, sizeof full);
  }
  sample.length = length + static_cast<DWORD>(kRawFrameTrailerSize);
  return true;
}

bool ScanRawIndex(SourceFile& file, tRawFrameFormat& format, DWORD& maximumSampleSize) {
  std::array<BYTE, 2> rateAndFourth{};
  file.Seek(8);
  if (ReadExactly(file, rateAndFourth)) format.fourth = rateAndFourth[1];
  maximumSampleSize = 0;
  const std::uint64_t size = file.Size();
  for (;;) {
    std::array<BYTE, kRawRecordHeader> header{};
    if (!ReadExactly(file, header) || !HasRecordTag(header)) return true;
    const DWORD length = ztc::ReadBe32(header.data() + 4);
    format.width = ztc::ReadBe16(header.data() + 8);
    format.height = ztc::ReadBe16(header.data() + 10);
    format.packing = ztc::ReadBe16(header.data() + 12);
    // Sample buffers are sized from the largest record, so a length is believed only within its picture.
    if (length > LargestRawFrame(format.width, format.height) ||
        std::uint64_t{length} + 256 > static_cast<std::uint64_t>(INT32_MAX))
      return false;
    if (length > maximumSampleSize) maximumSampleSize = length + 256;
    const std::uint64_t next = file.Position() + length;
    if (next > size || !file.Seek(next)) return false;
  }
}

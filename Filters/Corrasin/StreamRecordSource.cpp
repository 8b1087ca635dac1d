/*
 * Steps through tagged, length-prefixed records and copies each payload into the caller's sample
 * buffer. The file position is the only cursor: a successful call leaves it ready for the next
 * record, and a failed one puts it back at the first. Raw records also get a trailer that tells
 * the consumer whether the frame format changed, judged against a format object the caller keeps
 * between calls. ScanRawIndex fills that object beforehand by visiting the record headers without
 * reading frame data.
 */
#include "Filters/Corrasin/StreamRecordSource.h"

#include <array>
#include <cstring>

#include "Filters/Common/BigEndian.h"
#include "Filters/Common/PixelPacking.h"
#include "Filters/Common/RawFrameTrailer.h"
#include "Filters/Common/StreamFile.h"

namespace {

constexpr std::size_t kRecordHeader = sizeof(tSampleRecordHeader);
constexpr std::size_t kRawRecordHeader = sizeof(tRawSampleRecordHeader);

// Packings of two bytes per pixel pair stored as one wide line: the codec is programmed with twice the width.
bool DoublesWidth(WORD packing) {
  return packing == 0x0015 || packing == 0x0019;
}

}  // namespace

StreamRecordSource::StreamRecordSource(SourceFile& file, tSourceStatistics& statistics)
    : file_(file), statistics_(statistics) {}

bool StreamRecordSource::ReadNextSampleRecord(std::span<BYTE> buffer, tSourceSample& sample) {
  sample = {};
  bool wrapped = false;
  bool sawSample = false;
  for (;;) {
    std::array<BYTE, kRecordHeader> header{};
    long long got = file_.Read(header);
    // A partial header and a failed read are treated like the end of the file, so both lead to the
    // wrap.
    if (got != static_cast<long long>(header.size())) {
      // The end of the file: one wrap per call. A second end without a sample in between means the file
      // holds only empty records; the call ends with an empty sample.
      if (wrapped && !sawSample) {
        file_.Seek(kCompressedFirstRecord);
        return true;
      }
      wrapped = true;
      file_.Seek(kCompressedFirstRecord);
      got = file_.Read(header);
      // After the wrap even one header cannot be read, so there is nothing to loop over.
      if (got != static_cast<long long>(header.size())) {
        file_.Seek(kCompressedFirstRecord);
        return false;
      }
    }
    if (!HasRecordTag(header)) {
      file_.Seek(kCompressedFirstRecord);
      return false;
    }
    const DWORD length = ztc::ReadBe32(header.data() + 4);
    // Counting comes before the payload is checked, so empty records and records that then fail
    // are included.
    ++statistics_.recordsRead;
    statistics_.bytesRead += length;
    if (length == 0) {
      ++sample.emptyPeriods;
      continue;
    }
    sawSample = true;
    // The size test must come first, since first(length) requires a length within the span.
    if (length > buffer.size() || !ReadExactly(file_, buffer.first(length))) {
      file_.Seek(kCompressedFirstRecord);
      return false;
    }
    sample.length = length;
    return true;
  }
}

bool StreamRecordSource::ReadNextRawRecord(std::span<BYTE> buffer, tRawFrameFormat& format,
                                           tSourceSample& sample) {
  sample = {};
  std::array<BYTE, kRawRecordHeader> header{};
  // One retry from the first record is enough here, because an empty record returns at once
  // instead of continuing a loop.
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
  WORD width = ztc::ReadBe16(header.data() + 8);
  const WORD height = ztc::ReadBe16(header.data() + 10);
  const WORD packing = ztc::ReadBe16(header.data() + 12);
  if (DoublesWidth(packing)) width = static_cast<WORD>(width * 2);
  // Testing the buffer against the trailer size first keeps the unsigned subtraction from wrapping
  // to a huge limit.
  if (buffer.size() < kRawFrameTrailerSize || length > buffer.size() - kRawFrameTrailerSize ||
      !ReadExactly(file_, buffer.first(length))) {
    file_.Seek(kRawFirstRecord);
    return false;
  }

  // The trailer begins directly after the frame data, at an offset that varies with the record
  // length.
  std::span<BYTE, kRawFrameTrailerSize> trailer(buffer.data() + length, kRawFrameTrailerSize);
  if (width == format.width && height == format.height && packing == format.packing) {
    MarkRawFrameTrailerUnchanged(trailer);
  } else {
    format.width = width;
    format.height = height;
    format.packing = packing;
    if (packing != 0x0014 && packing != 0x0018) format.width = static_cast<WORD>(format.width * 2);
    const tRawFrameTrailer full = MakeRawFrameTrailer(format.width, format.height, format.packing);
    std::memcpy(trailer.data(), &full, sizeof full);
  }
  // The reported length covers the trailer too, whereas the byte statistics count only the frame
  // data.
  sample.length = length + static_cast<DWORD>(kRawFrameTrailerSize);
  return true;
}

bool ScanRawIndex(SourceFile& file, tRawFrameFormat& format, DWORD& maximumSampleSize) {
  std::array<BYTE, 2> rateAndFourth{};
  file.Seek(8);
  // Reading bytes 8 and 9 also leaves the file at offset 10, the first raw record, so the loop
  // needs no seek of its own.
  if (ReadExactly(file, rateAndFourth)) format.fourth = rateAndFourth[1];
  maximumSampleSize = 0;
  const std::uint64_t size = file.Size();
  for (;;) {
    std::array<BYTE, kRawRecordHeader> header{};
    // The end of the file and a foreign tag both end the scan normally, with the file left where
    // it stopped.
    if (!ReadExactly(file, header) || !HasRecordTag(header)) return true;
    const DWORD length = ztc::ReadBe32(header.data() + 4);
    WORD width = ztc::ReadBe16(header.data() + 8);
    const WORD packing = ztc::ReadBe16(header.data() + 12);
    if (DoublesWidth(packing)) width = static_cast<WORD>(width * 2);
    // Each record overwrites these fields, which is why the last one determines the format.
    format.width = width;
    format.height = ztc::ReadBe16(header.data() + 10);
    format.packing = packing;
    if (length > maximumSampleSize) maximumSampleSize = length + 256;
    // The position is already past the header, and the 64-bit sum cannot wrap when a 32-bit length
    // is added to a real file offset.
    const std::uint64_t next = file.Position() + length;
    if (next > size || !file.Seek(next)) return false;
  }
}

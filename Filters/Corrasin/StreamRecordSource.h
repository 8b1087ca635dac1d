#pragma once
// Reads the records of a stream file one sample at a time, straight into a sample buffer, looping at the end
// of the file. Compressed files hold tSampleRecordHeader records from offset 8, uncompressed files
// tRawSampleRecordHeader records from offset 10; only the first letter of a tag is tested.
//
// Every length is checked against the buffer before anything is read into it: a record that does not fit
// fails like a bad tag (the caller delivers an empty discontinuity and the file starts again). A file that
// holds nothing but empty records ends the call after one pass with an empty sample instead of going round
// the file for ever inside one call.
//
// A compressed recording ends at its last whole record: a record header of zero bytes (the zeroed tail of a
// preallocated file whose writer was killed), a record that runs past the end of the file, or one whose
// sample bytes are all zero (a header whose sample never came) is taken as the end of the file, and the
// file goes on at its first record in the same call.

#include <atomic>
#include <cstddef>
#include <span>

#include "Filters/Corrasin/SourceFile.h"
#include "Include/BoardRecords.h"

constexpr std::uint64_t kCompressedFirstRecord = 8;
constexpr std::uint64_t kRawFirstRecord = 10;

// The file source's statistics: records read (empty records and MXF elements included) and their bytes.
// Read by the statistics interface on other threads without a lock, hence atomic.
struct tSourceStatistics {
  std::atomic<DWORD> recordsRead{0};
  std::atomic<DWORD> bytesRead{0};
};

struct tSourceSample {
  DWORD length = 0;        // bytes of the sample buffer filled
  DWORD emptyPeriods = 0;  // empty records passed on the way: frame periods without a sample
};

class StreamRecordSource {
 public:
  StreamRecordSource(SourceFile& file, tSourceStatistics& statistics);

  // Compressed file: the next non-empty record, wrapping to the first record at the end of the file. False on
  // a bad tag, a record longer than the buffer or a short read; the file then stands at its first record.
  bool ReadNextSampleRecord(std::span<BYTE> buffer, tSourceSample& sample);

  // Uncompressed file: the next raw record followed by its tRawFrameTrailer (from the raw frame format, which
  // a change of format updates). An empty record succeeds with no data. False as above, also when the frame
  // data and the trailer do not fit the buffer.
  bool ReadNextRawRecord(std::span<BYTE> buffer, tRawFrameFormat& format, tSourceSample& sample);

 private:
  SourceFile& file_;
  tSourceStatistics& statistics_;
};

// The index scan at load time of an uncompressed file (the file stands anywhere): the raw frame format of the
// last record (fourth word from byte 9) and the largest record length + 256 as the sample size. False when a
// record runs past the end of the file or holds more frame data than its picture can have (width x height x
// 4, the most bytes per pixel of any packing), so that a damaged length never sizes the sample buffers.
bool ScanRawIndex(SourceFile& file, tRawFrameFormat& format, DWORD& maximumSampleSize);

// The most frame data a raw record of this picture size can hold in any packing.
std::uint64_t LargestRawFrame(WORD width, WORD height);

/*
 * Plays hand-built stream files from memory through StreamRecordSource and runs ScanRawIndex over
 * raw ones. The caller first seeks behind the file header; each read then fills the buffer, sets
 * the sample's length and wraps to the first record at the end of the file. A bad record makes the
 * call fail and moves the file back to the first record, while an unfinished tail only ends the
 * pass early. For raw files the caller also holds the frame format, which decides whether a frame
 * gets a full trailer or one marked unchanged.
 */
#include "Filters/Corrasin/StreamRecordSource.h"

#include <gtest/gtest.h>

#include "Filters/Common/RawFrameTrailer.h"
#include "Filters/Corrasin/tests/StreamFileBuilder.h"

using corrasin_testing::Pattern;
using corrasin_testing::StreamFileBuilder;

namespace {

// Bundles a file with the source that plays it. The source's constructor takes file and
// statistics, so both must stay declared before it.
struct Player {
  explicit Player(std::vector<BYTE> fileBytes, std::size_t bufferSize = 614400)
      : bytes(std::move(fileBytes)), file(bytes), source(file, statistics), buffer(bufferSize) {}
  std::vector<BYTE> bytes;
  MemorySourceFile file;
  tSourceStatistics statistics;
  StreamRecordSource source;
  std::vector<BYTE> buffer;
};

// Copies the part of the buffer that the last read filled; what lies behind it may be left over
// from a longer record. The length must not exceed the buffer.
std::vector<BYTE> Filled(const std::vector<BYTE>& buffer, DWORD length) {
  return {buffer.begin(), buffer.begin() + length};
}

}  // namespace

TEST(StreamRecordSource, PlaysRecordsInOrderAndWrapsToTheFirstInTheSameCall) {
  const auto a = Pattern(100, 1), b = Pattern(37, 2);
  Player p(StreamFileBuilder::Compressed(0).Record(a).Record(b).Build());
  p.file.Seek(kCompressedFirstRecord);
  tSourceSample sample;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(p.source.ReadNextSampleRecord(p.buffer, sample));
    EXPECT_EQ(Filled(p.buffer, sample.length), a);
    ASSERT_TRUE(p.source.ReadNextSampleRecord(p.buffer, sample));
    EXPECT_EQ(Filled(p.buffer, sample.length), b);
    // Going back to the first record is not counted as an empty period, so the time stamps show no
    // gap at the wrap.
    EXPECT_EQ(sample.emptyPeriods, 0u);
  }
  EXPECT_EQ(p.statistics.recordsRead, 6u);
  // 100 + 37 bytes in each round: sample data only, without the record headers.
  EXPECT_EQ(p.statistics.bytesRead, 3u * 137u);
}

TEST(StreamRecordSource, EmptyRecordsCountFramePeriodsAndAFileOfOnlyEmptyRecordsEndsTheCall) {
  Player mixed(StreamFileBuilder::Compressed(0).Record({}).Record({}).Record(Pattern(8, 3)).Build());
  mixed.file.Seek(kCompressedFirstRecord);
  tSourceSample sample;
  ASSERT_TRUE(mixed.source.ReadNextSampleRecord(mixed.buffer, sample));
  EXPECT_EQ(sample.length, 8u);
  EXPECT_EQ(sample.emptyPeriods, 2u);
  // Empty records count as read too: two empty ones and the one with data.
  EXPECT_EQ(mixed.statistics.recordsRead, 3u);

  // Only empty records: one pass round the file, then an empty sample; the next call goes round again.
  Player empty(StreamFileBuilder::Compressed(0).Record({}).Record({}).Build());
  empty.file.Seek(kCompressedFirstRecord);
  for (int call = 0; call < 3; ++call) {
    ASSERT_TRUE(empty.source.ReadNextSampleRecord(empty.buffer, sample));
    EXPECT_EQ(sample.length, 0u);
    // Bounds and not an exact number, since a call may count some records again before it notices
    // that it has been round. One pass over the two records is the least it can report.
    EXPECT_GE(sample.emptyPeriods, 2u);
    EXPECT_LE(sample.emptyPeriods, 4u);
  }
}

TEST(StreamRecordSource, BadRecordsFailAndMoveBackToTheFirstRecord) {
  const auto good = Pattern(20, 4);
  struct Case {
    const char* what;
    std::vector<BYTE> file;
    std::size_t buffer;
  };
  // Apart from its first letter the second record is well formed, with a length of 1 and one byte
  // of data, so only the tag can make it fail.
  std::vector<BYTE> badTag =
      StreamFileBuilder::Compressed(0).Record(good).Bytes({'X', 'M', 'P', 'L', 0, 0, 0, 1, 0}).Build();
  // The 64-byte record does not fit the 32-byte buffer used with it, while the good 20-byte one
  // does.
  std::vector<BYTE> tooLong = StreamFileBuilder::Compressed(0).Record(good).Record(Pattern(64, 5)).Build();
  const Case cases[] = {{"bad tag", badTag, 614400}, {"record longer than the buffer", tooLong, 32}};
  for (const Case& c : cases) {
    Player p(c.file, c.buffer);
    p.file.Seek(kCompressedFirstRecord);
    tSourceSample sample;
    ASSERT_TRUE(p.source.ReadNextSampleRecord(p.buffer, sample)) << c.what;
    // The failure itself moves the file back, so the next call plays the good record without a
    // seek by the caller.
    EXPECT_FALSE(p.source.ReadNextSampleRecord(p.buffer, sample)) << c.what;
    EXPECT_EQ(p.file.Position(), kCompressedFirstRecord) << c.what;
    ASSERT_TRUE(p.source.ReadNextSampleRecord(p.buffer, sample)) << c.what;
    EXPECT_EQ(Filled(p.buffer, sample.length), good) << c.what;
  }
}

TEST(StreamRecordSource, AKilledOrCutRecordingPlaysUpToItsLastWholeRecordAndWrapsWithoutAFailure) {
  const auto a = Pattern(20, 4), b = Pattern(30, 5);
  // Kept as a builder, not as bytes, so that each case can append its own tail to a copy.
  const auto whole = StreamFileBuilder::Compressed(0).Record(a).Record(b);
  struct Case {
    const char* what;
    std::vector<BYTE> file;
  };
  // A preallocated file whose writer was killed: zeros after the last record, or a record header whose
  // sample never came; a file cut inside a record.
  const Case cases[] = {
      {"zero tail", StreamFileBuilder(whole).Bytes(std::vector<BYTE>(4096, 0)).Build()},
      {"header followed by zeros", StreamFileBuilder(whole)
                                       .Bytes({'S', 'M', 'P', 'L', 0, 0, 0, 100})
                                       .Bytes(std::vector<BYTE>(4096, 0))
                                       .Build()},
      {"record cut by the end of the file",
       StreamFileBuilder(whole).Bytes({'S', 'M', 'P', 'L', 0, 0, 0, 50, 1, 2}).Build()},
      {"record header cut by the end of the file", StreamFileBuilder(whole).Bytes({'S', 'M', 'P'}).Build()},
  };
  for (const Case& c : cases) {
    Player p(c.file);
    p.file.Seek(kCompressedFirstRecord);
    tSourceSample sample;
    // The second round starts behind the damaged tail, which shows that the tail is passed within
    // the same call, with neither a failure nor an empty period.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(p.source.ReadNextSampleRecord(p.buffer, sample)) << c.what;
      EXPECT_EQ(Filled(p.buffer, sample.length), a) << c.what;
      ASSERT_TRUE(p.source.ReadNextSampleRecord(p.buffer, sample)) << c.what;
      EXPECT_EQ(Filled(p.buffer, sample.length), b) << c.what;
      EXPECT_EQ(sample.emptyPeriods, 0u) << c.what;
    }
    // Two whole records in each of two rounds; the unfinished one is not counted.
    EXPECT_EQ(p.statistics.recordsRead, 4u) << c.what;
  }
}

// Without a single record there is nothing to wrap to, so the call fails, unlike a file of empty
// records, which gives an empty sample.
TEST(StreamRecordSource, HeaderOnlyFileFailsEveryCall) {
  Player p(StreamFileBuilder::Compressed(0).Build());
  p.file.Seek(kCompressedFirstRecord);
  tSourceSample sample;
  EXPECT_FALSE(p.source.ReadNextSampleRecord(p.buffer, sample));
  EXPECT_FALSE(p.source.ReadNextSampleRecord(p.buffer, sample));
}

TEST(StreamRecordSource, RawRecordsCarryFullTrailersOnAFormatChangeAndUnchangedOnesOtherwise) {
  const auto frame = Pattern(48, 6);
  const auto bytes = StreamFileBuilder::Raw()
                         .RawRecord(frame, 4, 3, 0x0014)
                         .RawRecord(frame, 4, 3, 0x0014)
                         .RawRecord(frame, 4, 3, 0x0015)
                         .RawRecord(frame, 4, 3, 0x0015)
                         .Build();
  Player p(bytes);
  tRawFrameFormat format{};
  DWORD maximum = 0;
  ASSERT_TRUE(ScanRawIndex(p.file, format, maximum));
  // The maximum is the longest frame plus 256 bytes, so a buffer of that size also has room for
  // the trailer.
  EXPECT_EQ(maximum, 48u + 256u);
  EXPECT_EQ(format.width, 4);  // in pixels, whatever the packing
  EXPECT_EQ(format.packing, 0x0015);
  EXPECT_EQ(format.fourth, 0x30);

  // The scan reported packing 0x0015. Starting from that, the first record would already count as
  // a change, so the format is set to the one the first two records have.
  format = {4, 3, 0x0014, 0x30};
  p.file.Seek(kRawFirstRecord);
  struct Expect {
    bool unchanged;
    WORD width;
  };
  // 0x0014 matches the scan; 0x0015 is new and carries a full trailer with the width in pixels, after which
  // the next record of that packing matches again.
  const Expect expected[] = {{true, 0}, {true, 0}, {false, 4}, {true, 0}};
  for (const Expect& e : expected) {
    tSourceSample sample;
    // The format is read and kept up to date here: the third record changes it to 0x0015, and the
    // fourth is then compared with that.
    ASSERT_TRUE(p.source.ReadNextRawRecord(p.buffer, format, sample));
    ASSERT_EQ(sample.length, frame.size() + kRawFrameTrailerSize);
    EXPECT_EQ(Filled(p.buffer, 48), frame);
    // The trailer is found from the end of the data, so the span must stop at the sample's length
    // and not at the end of the buffer.
    const auto trailer = ReadRawFrameTrailer(std::span<const BYTE>(p.buffer.data(), sample.length));
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->IsUnchanged(), e.unchanged);
    if (e.unchanged) {
      // 0x8000 takes the place of the packing in an unchanged trailer, so only full trailers are
      // checked for width and height.
      EXPECT_EQ(trailer->Packing(), 0x8000);
    } else {
      EXPECT_EQ(trailer->Width(), e.width);
      EXPECT_EQ(trailer->Height(), 3);
      EXPECT_EQ(trailer->Packing(), 0x0015);
    }
  }
}

TEST(StreamRecordSource, RawRecordThatDoesNotFitWithItsTrailerFailsAndAScanPastTheEndFails) {
  const auto bytes = StreamFileBuilder::Raw().RawRecord(Pattern(30, 7), 5, 3, 0x0014).Build();
  // One byte too few: the 30-byte frame fits, but not together with its trailer.
  Player p(bytes, 30 + kRawFrameTrailerSize - 1);
  tRawFrameFormat format{};
  p.file.Seek(kRawFirstRecord);
  tSourceSample sample;
  EXPECT_FALSE(p.source.ReadNextRawRecord(p.buffer, format, sample));
  EXPECT_EQ(p.file.Position(), kRawFirstRecord);

  auto cut = bytes;
  // The only record now ends one byte behind the end of the file, and the scan must notice this
  // although it is there to collect sizes.
  cut.resize(cut.size() - 1);
  MemorySourceFile file(cut);
  DWORD maximum = 0;
  EXPECT_FALSE(ScanRawIndex(file, format, maximum));
}

TEST(StreamRecordSource, ARawRecordLongerThanItsPictureCanBeFailsTheScanEvenWhenTheFileHoldsIt) {
  struct Case {
    const char* what;
    std::size_t length;
    WORD width, height;
    bool scans;
  };
  // The limit is 4 bytes per pixel. For 5 x 3 pixels that is 60 bytes, so 60 passes and 61 fails.
  // A width of 0 allows no data at all, so even one byte is refused.
  const Case cases[] = {
      {"16-bit YUY2 frame, 4 bytes per pixel", 5 * 3 * 4, 5, 3, true},
      {"one byte more than any packing holds", 5 * 3 * 4 + 1, 5, 3, false},
      {"frame data without a picture", 1, 0, 3, false},
  };
  for (const Case& c : cases) {
    const auto bytes =
        StreamFileBuilder::Raw().RawRecord(Pattern(c.length, 7), c.width, c.height, 0x0019).Build();
    MemorySourceFile file(bytes);
    tRawFrameFormat format{};
    DWORD maximum = 0;
    EXPECT_EQ(ScanRawIndex(file, format, maximum), c.scans) << c.what;
    if (c.scans) {
      EXPECT_EQ(maximum, c.length + 256) << c.what;
    }
  }
  // A length near 4 GiB no longer wraps the sample size to a few bytes: refused before any buffer is sized.
  std::vector<BYTE> huge = StreamFileBuilder::Raw().Build();
  // Adding 256 to 0xFFFFFFF0 in 32 bits would leave only 240. The largest width and height allow
  // about 17 GB, so the limit per pixel does not catch this length, and no frame data follows the
  // header.
  const tRawSampleRecordHeader header = MakeRawSampleRecordHeader(0xFFFFFFF0, 0xFFFF, 0xFFFF, 0x0019);
  huge.insert(huge.end(), reinterpret_cast<const BYTE*>(&header),
              reinterpret_cast<const BYTE*>(&header) + sizeof header);
  MemorySourceFile file(huge);
  tRawFrameFormat format{};
  DWORD maximum = 0;
  EXPECT_FALSE(ScanRawIndex(file, format, maximum));
}

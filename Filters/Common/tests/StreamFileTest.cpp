/*
 * Fixes the byte layout of stream files and the rules for reading them back. Headers made by the
 * Make functions are turned into plain bytes by BytesOf and HeaderBytes, then joined with Append
 * into small files in memory. Those go to ReadStreamFileLayout, which finds the first record, or
 * to StreamRecordReader, which steps through the records and reports why it stopped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Filters/Common/StreamFile.h"

namespace {

// Copies the whole object, padding included, so a record type that gained padding would fail the
// byte comparisons below.
template <typename T>
std::vector<BYTE> BytesOf(const T& record) {
  return {reinterpret_cast<const BYTE*>(&record), reinterpret_cast<const BYTE*>(&record) + sizeof record};
}

// The callers pass a temporary header, so the bytes are copied into a vector that stays valid
// after the header is gone.
std::vector<BYTE> HeaderBytes(const tStreamFileHeader& header, eStreamFileForm form) {
  const std::span<const BYTE> bytes = StreamFileHeaderBytes(header, form);
  return {bytes.begin(), bytes.end()};
}

void Append(std::vector<BYTE>& file, const std::vector<BYTE>& bytes) {
  file.insert(file.end(), bytes.begin(), bytes.end());
}

}  // namespace

TEST(StreamFile, HeaderFormsAndTheirBytes) {
  EXPECT_EQ(HeaderBytes(MakeCompressedStreamFileHeader(6), eStreamFileForm::Compressed),
            (std::vector<BYTE>{'D', 'U', 'M', 'P', 0x00, 0x00, 0x00, 0x06}));
  // Each format value takes two bytes, high byte first: 1920 is 0x0780 and 540 is 0x021C, giving
  // 16 bytes in all.
  EXPECT_EQ(HeaderBytes(MakeRawFormatStreamFileHeader({1920, 540, 0x0115, 0x30}),
                        eStreamFileForm::UncompressedWithFormat),
            (std::vector<BYTE>{'D', 'U', 'M', 'P', 0xFF, 0x00, 0x00, 0x04, 0x07, 0x80, 0x02, 0x1C, 0x01, 0x15,
                               0x00, 0x30}));
  // The first eight bytes equal those of the with-format form, so they cannot tell the two forms
  // apart. Here only two single bytes follow, for a header of 10.
  EXPECT_EQ(HeaderBytes(MakeRawStreamFileHeader(60, 0x30), eStreamFileForm::Uncompressed),
            (std::vector<BYTE>{'D', 'U', 'M', 'P', 0xFF, 0x00, 0x00, 0x04, 60, 0x30}));
  EXPECT_EQ(MakeRawFormatStreamFileHeader({1920, 540, 0x0115, 0x30}).FormatWord(1), 540);
}

TEST(StreamFile, RecordHeadersAreTaggedAndBigEndian) {
  EXPECT_EQ(BytesOf(MakeSampleRecordHeader(0x00012345)),
            (std::vector<BYTE>{0x53, 0x4D, 0x50, 0x4C, 0x00, 0x01, 0x23, 0x45}));
  // The raw record header is 14 bytes: tag, length, then width, height and packing as 16-bit
  // values. The length 702720 is 720 * 244 * 4, or 0x000AB900.
  EXPECT_EQ(BytesOf(MakeRawSampleRecordHeader(702720, 720, 244, 0x0015)),
            (std::vector<BYTE>{0x53, 0x4D, 0x50, 0x4C, 0x00, 0x0A, 0xB9, 0x00, 0x02, 0xD0, 0x00, 0xF4, 0x00,
                               0x15}));
  const auto raw = ReadRawSampleRecordHeader(BytesOf(MakeRawSampleRecordHeader(9, 1280, 720, 0x031A)));
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(raw->Width(), 1280);
  EXPECT_EQ(raw->Height(), 720);
  EXPECT_EQ(raw->Packing(), 0x031A);
  EXPECT_FALSE(ReadSampleRecordHeader(std::vector<BYTE>{'S', 'M', 'P', 'L', 0, 0, 0}).has_value());
  EXPECT_FALSE(ReadSampleRecordHeader(std::vector<BYTE>{'T', 'M', 'P', 'L', 0, 0, 0, 0}).has_value());
}

// How the file source reads the first bytes of a file.
TEST(StreamFile, LayoutByTheFileSourceRules) {
  std::vector<BYTE> compressed = HeaderBytes(MakeCompressedStreamFileHeader(3), eStreamFileForm::Compressed);
  std::vector<BYTE> raw = HeaderBytes(MakeRawStreamFileHeader(15, 0x30), eStreamFileForm::Uncompressed);
  std::vector<BYTE> withFormat = HeaderBytes(MakeRawFormatStreamFileHeader({720, 244, 0x15, 0x30}),
                                             eStreamFileForm::UncompressedWithFormat);
  // Only 'D' at 0, 'P' at 3 and the 'S' of the first record at 8 are right here. That is enough
  // for a layout but not for HasStreamFileMagic, and changing the 'S' below loses the layout too.
  std::vector<BYTE> marksOnly = {'D', 'x', 'y', 'P', 0, 0, 0, 1, 'S'};

  // A compressed header needs the start of a record behind it, since the tag at offset 8 is part
  // of the check.
  EXPECT_FALSE(ReadStreamFileLayout(compressed).has_value()) << "header only";
  Append(compressed, BytesOf(MakeSampleRecordHeader(0)));
  const auto layout = ReadStreamFileLayout(compressed);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->videoMode, 3);
  EXPECT_FALSE(layout->raw);
  EXPECT_EQ(layout->firstRecordOffset, 8u);

  const auto rawLayout = ReadStreamFileLayout(raw);
  ASSERT_TRUE(rawLayout.has_value());
  EXPECT_TRUE(rawLayout->raw);
  EXPECT_EQ(rawLayout->firstRecordOffset, 10u);
  EXPECT_EQ(rawLayout->fourth, 0x30);

  // The with-format form is taken for the uncompressed form: records from 10, where no tag stands.
  const auto formatLayout = ReadStreamFileLayout(withFormat);
  ASSERT_TRUE(formatLayout.has_value());
  EXPECT_TRUE(formatLayout->raw);
  // The added record gives the reader 22 bytes from offset 10, more than a 14-byte raw header, so
  // the result is BadTag and not End. The byte found at offset 10 is 0x00, the high byte of the
  // height 244.
  Append(withFormat, BytesOf(MakeSampleRecordHeader(8)));
  Append(withFormat, std::vector<BYTE>(8, 0));
  StreamRecordReader reader(std::span<const BYTE>(withFormat).subspan(10), true);
  tStreamRecord record;
  EXPECT_EQ(reader.Next(record), eRecordStatus::BadTag);

  EXPECT_TRUE(ReadStreamFileLayout(marksOnly).has_value());
  EXPECT_FALSE(HasStreamFileMagic(marksOnly));
  marksOnly[8] = 'T';
  EXPECT_FALSE(ReadStreamFileLayout(marksOnly).has_value());
  EXPECT_FALSE(ReadStreamFileLayout(std::vector<BYTE>{'D', 'U', 'M', 'P', 0xFF, 0, 0, 4, 60}).has_value());
}

TEST(StreamFile, RecordReaderWalksRecordsAndStopsAtTheirEnd) {
  std::vector<BYTE> records;
  Append(records, BytesOf(MakeSampleRecordHeader(3)));
  Append(records, {1, 2, 3});
  Append(records, BytesOf(MakeSampleRecordHeader(0)));  // one frame period without a sample
  // Only the first tag byte has to match, so "SXXX" still counts as a record.
  Append(records, {'S', 'X', 'X', 'X', 0, 0, 0, 2, 9, 9});
  Append(records, {'S', 'M', 'P'});  // a partial header at the end of the file

  StreamRecordReader reader(records, false);
  tStreamRecord record;
  ASSERT_EQ(reader.Next(record), eRecordStatus::Record);
  EXPECT_EQ(record.length, 3u);
  EXPECT_EQ(std::vector<BYTE>(record.data.begin(), record.data.end()), (std::vector<BYTE>{1, 2, 3}));
  ASSERT_EQ(reader.Next(record), eRecordStatus::Record);
  EXPECT_EQ(record.length, 0u);
  // Offsets count from the start of the span: 8 header bytes and 3 data bytes precede this record.
  EXPECT_EQ(record.offset, 11u);
  ASSERT_EQ(reader.Next(record), eRecordStatus::Record);
  EXPECT_EQ(record.data.size(), 2u);
  EXPECT_EQ(reader.Next(record), eRecordStatus::End);
}

TEST(StreamFile, RecordReaderRefusesBadTagsAndTruncatedRecords) {
  std::vector<BYTE> records;
  Append(records, BytesOf(MakeSampleRecordHeader(2)));
  Append(records, {7, 7});
  const std::size_t second = records.size();
  // A length near the 32-bit limit tests the bounds check for wrapping: the data starts at 18, and
  // 18 + 0xFFFFFFF0 cut to 32 bits is 2, which would seem to lie inside the 21-byte buffer.
  Append(records, BytesOf(MakeSampleRecordHeader(0xFFFFFFF0)));
  Append(records, {1, 2, 3});

  StreamRecordReader reader(records, false);
  tStreamRecord record;
  ASSERT_EQ(reader.Next(record), eRecordStatus::Record);
  EXPECT_EQ(reader.Next(record), eRecordStatus::Truncated);
  // The position stays at the start of the refused record, not behind its header.
  EXPECT_EQ(reader.Position(), second);
  EXPECT_EQ(record.length, 2u) << "a refused record leaves the last one as it was";

  std::vector<BYTE> badTag = {'X', 'M', 'P', 'L', 0, 0, 0, 0};
  StreamRecordReader badReader(badTag, false);
  EXPECT_EQ(badReader.Next(record), eRecordStatus::BadTag);
}

TEST(StreamFile, RawRecordsCarryTheirFrameFormat) {
  std::vector<BYTE> records;
  Append(records, BytesOf(MakeRawSampleRecordHeader(4, 2, 1, 0x0015)));
  Append(records, {1, 2, 3, 4});
  // Declares 9 data bytes but only 3 follow. The header itself is complete, so the reader must
  // answer Truncated, not End.
  Append(records, BytesOf(MakeRawSampleRecordHeader(9, 2, 1, 0x0015)));
  Append(records, {1, 2, 3});

  StreamRecordReader reader(records, true);
  tStreamRecord record;
  ASSERT_EQ(reader.Next(record), eRecordStatus::Record);
  EXPECT_EQ(record.width, 2);
  EXPECT_EQ(record.height, 1);
  EXPECT_EQ(record.packing, 0x0015);
  EXPECT_EQ(record.data.size(), 4u);
  EXPECT_EQ(reader.Next(record), eRecordStatus::Truncated);
}

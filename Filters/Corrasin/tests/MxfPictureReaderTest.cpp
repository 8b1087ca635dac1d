/*
 * Builds small MXF files in memory and checks how MxfPictureReader turns each picture element into
 * a sample of two segments, and how CheckMxfFile judges a whole file. Reading starts with
 * SeekFirstElement, after which each ReadElement fills the buffer and sets the length, going back
 * to the first element at the end of the file. A failed read also goes back there, so the next
 * call can succeed. Frame numbers keep counting across the loop, and one test repeats this on a
 * real file written by FFmpeg.
 */
#include "Filters/Corrasin/MxfPictureReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Filters/Common/NrwHeader.h"
#include "Filters/Corrasin/tests/MxfTestFile.h"
#include "Filters/Corrasin/tests/StreamFileBuilder.h"
#include "Platform/Testing/TestEnvironment.h"

using corrasin_testing::kPartitionKey;
using corrasin_testing::MxfBuilder;
using corrasin_testing::Pattern;

namespace {

// Bundles a file with the reader that plays it. Members are initialised in the order of their
// declaration, so bytes is filled before file takes it, and file and statistics exist before
// reader takes them; keep that order.
struct Reader {
  explicit Reader(std::vector<BYTE> fileBytes, std::size_t bufferSize = 614400)
      : bytes(std::move(fileBytes)), file(bytes), reader(file, statistics), buffer(bufferSize) {}
  std::vector<BYTE> bytes;
  MemorySourceFile file;
  tSourceStatistics statistics;
  MxfPictureReader reader;
  std::vector<BYTE> buffer;
};

// Pattern bytes behind an SOC marker (FF 4F). That is enough here because the reader copies the
// code-stream without decoding it. The size must be at least 2.
std::vector<BYTE> CodeStream(std::size_t size, BYTE seed) {
  auto bytes = Pattern(size, seed);
  bytes[0] = 0xFF;
  bytes[1] = 0x4F;
  return bytes;
}

}  // namespace

TEST(MxfPictureReader, ElementBecomesAChromaAndALumaSegmentOfTheSameCodeStream) {
  const auto codeStream = CodeStream(1001, 1);
  Reader r(MxfBuilder().Triplet(kPartitionKey, Pattern(40, 9)).Picture(codeStream).Build());
  ASSERT_TRUE(r.reader.SeekFirstElement());
  DWORD length = 0;
  ASSERT_TRUE(r.reader.ReadElement(r.buffer, length));
  // 1001 bytes are padded to 251 words, or 1004 bytes. With the 16-byte header a segment is 1020
  // bytes, and two of them make 2040. The luma header is therefore at 1020 and its code-stream at
  // 1036.
  EXPECT_EQ(length, 2040u);
  const auto chroma = ReadNrwHeader(r.buffer);
  const auto luma = ReadNrwHeader(std::span<const BYTE>(r.buffer).subspan(1020));
  ASSERT_TRUE(chroma && luma);
  for (const tNrwHeader* header : {&*chroma, &*luma}) {
    EXPECT_TRUE(HasNrwSync(std::span<const BYTE>(reinterpret_cast<const BYTE*>(header), 16)));
    EXPECT_EQ(header->FrameNumber(), 0u);
    EXPECT_EQ(header->payloadForm, kNrwPayloadCodeStream);
    EXPECT_EQ(header->PayloadWords(), 251u);
    EXPECT_EQ(header->chipBytes[0], 0x00);
    EXPECT_EQ(header->chipBytes[1], 0x02);
  }
  EXPECT_EQ(chroma->videoMode, 6);
  EXPECT_EQ(luma->videoMode, 5);
  EXPECT_TRUE(std::equal(codeStream.begin(), codeStream.end(), r.buffer.begin() + 16));
  EXPECT_TRUE(std::equal(codeStream.begin(), codeStream.end(), r.buffer.begin() + 1036));
  EXPECT_EQ(r.statistics.recordsRead, 1u);
  // The statistics count the bytes of the finished sample, with both headers and both copies, not
  // the bytes taken from the file.
  EXPECT_EQ(r.statistics.bytesRead, 2040u);
}

TEST(MxfPictureReader, LoopsToTheFirstElementWithFrameNumbersCountingOn) {
  std::array<BYTE, 16> otherVersion = kMxfPictureElementKey;
  otherVersion[7] = 0x05;  // the registry version byte is not compared
  // Mixes the length forms: 0x81 announces one length byte, 0x05 is a single byte holding the
  // length itself, and the pictures use the default 4-byte field. The reader must step over each
  // of them correctly to find the second picture.
  Reader r(MxfBuilder()
               .Triplet(kPartitionKey, Pattern(20, 2), 0x81)
               .Picture(CodeStream(30, 3))
               .Triplet(kPartitionKey, Pattern(5, 4), 0x05)  // short form in between
               .Triplet(otherVersion, CodeStream(50, 5))
               .Build());
  ASSERT_TRUE(r.reader.SeekFirstElement());
  // Two 16-byte headers make 32, and each payload word counts twice, 8 bytes. 30 bytes need 8
  // words, giving 96; 50 bytes need 13 words, giving 136.
  const DWORD expectedLength[] = {32 + 8 * 8, 32 + 8 * 13, 32 + 8 * 8, 32 + 8 * 13};
  for (DWORD i = 0; i < 4; ++i) {
    DWORD length = 0;
    ASSERT_TRUE(r.reader.ReadElement(r.buffer, length)) << i;
    EXPECT_EQ(length, expectedLength[i]);
    EXPECT_EQ(ReadNrwHeader(r.buffer)->FrameNumber(), i);
  }
}

// In each case a good element comes first and a bad one second, so the test sees one success, one
// failure and then the good element again.
TEST(MxfPictureReader, BadElementsFailAndStartAgainAtTheFirstElement) {
  struct Case {
    const char* what;
    std::vector<BYTE> file;
    std::size_t buffer;
  };
  const auto good = CodeStream(16, 6);
  auto truncated = MxfBuilder().Picture(good).Picture(CodeStream(100, 7)).Build();
  truncated.resize(truncated.size() - 10);
  auto indefinite = MxfBuilder().Picture(good).Build();
  indefinite.insert(indefinite.end(), kMxfPictureElementKey.begin(), kMxfPictureElementKey.end());
  indefinite.push_back(0x80);
  indefinite.push_back(0xFF);
  // For the buffer of 300, the good element needs 2 x (16 + 16) = 64 bytes and fits. The second
  // needs 2 x (16 + 200) = 432; one segment alone would fit, but not both.
  const Case cases[] = {
      {"element runs past the end", truncated, 614400},
      {"indefinite length", indefinite, 614400},
      {"element does not fit twice", MxfBuilder().Picture(good).Picture(CodeStream(200, 8)).Build(), 300},
      {"length of 2^56", MxfBuilder().Picture(good).Picture(CodeStream(3, 9), 0x88).Build(), 614400},
  };
  for (const Case& c : cases) {
    auto bytes = c.file;
    if (std::string(c.what) == "length of 2^56") {
      // The first triplet takes 36 bytes and the second key ends at 52, where 0x88 announces eight
      // length bytes. Byte 53 is the highest of them, so setting it to 1 turns the length 3 into
      // 2^56 + 3.
      bytes[16 + 4 + good.size() + 16 + 1] = 0x01;
    }
    Reader r(bytes, c.buffer);
    ASSERT_TRUE(r.reader.SeekFirstElement()) << c.what;
    DWORD length = 0;
    ASSERT_TRUE(r.reader.ReadElement(r.buffer, length)) << c.what;
    EXPECT_FALSE(r.reader.ReadElement(r.buffer, length)) << c.what;
    EXPECT_EQ(r.file.Position(), r.reader.FirstElementPosition()) << c.what;
    ASSERT_TRUE(r.reader.ReadElement(r.buffer, length)) << c.what;
    EXPECT_TRUE(std::equal(good.begin(), good.end(), r.buffer.begin() + 16)) << c.what;
  }
}

TEST(MxfPictureReader, FileWithoutAPictureElementIsNotFound) {
  Reader none(MxfBuilder().Triplet(kPartitionKey, Pattern(100, 1)).Triplet(kPartitionKey, {}).Build());
  EXPECT_FALSE(none.reader.SeekFirstElement());
  auto runaway = MxfBuilder().Triplet(kPartitionKey, Pattern(10, 1)).Picture(Pattern(4, 2)).Build();
  // Byte 17 is the highest of the three length bytes, so the length 10 becomes 0xFF000A. The
  // search then fails, although a picture stands right behind the triplet.
  runaway[17] = 0xFF;  // the first triplet claims to run far beyond the end of the file
  Reader r(runaway);
  EXPECT_FALSE(r.reader.SeekFirstElement());
}

TEST(MxfPictureReader, ReadsTheCodeStreamsOfAnMxfFileWrittenByFfmpeg) {
  std::ifstream in(ztc::testing::SourceDir() / "Filters/Corrasin/tests/data/testsrc_64x48_j2k.mxf",
                   std::ios::binary);
  ASSERT_TRUE(in);
  // The extra parentheses around the first iterator keep this line from being parsed as a function
  // declaration.
  const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Reader r(bytes);
  ASSERT_TRUE(r.reader.SeekFirstElement());
  for (DWORD i = 0; i < 4; ++i) {
    if (i == 3) {
      EXPECT_EQ(r.file.Position(), r.reader.FirstElementPosition());  // three pictures, then again
    }
    DWORD length = 0;
    ASSERT_TRUE(r.reader.ReadElement(r.buffer, length)) << i;
    const auto header = ReadNrwHeader(r.buffer);
    EXPECT_EQ(header->FrameNumber(), i);
    EXPECT_EQ(header->payloadForm, kNrwPayloadCodeStream);
    EXPECT_EQ(r.buffer[16], 0xFF);
    EXPECT_EQ(r.buffer[17], 0x4F);  // SOC
    EXPECT_EQ(r.buffer[18], 0xFF);
    EXPECT_EQ(r.buffer[19], 0x51);  // SIZ
  }
}

TEST(MxfPictureReader, TheFileCheckNamesTheTripletAtFault) {
  // No SOC marker here: the check goes by keys and lengths and does not look into the picture
  // data.
  const std::vector<BYTE> codeStream(40, 0xFF);
  const auto good = MxfBuilder().Triplet(kPartitionKey, std::vector<BYTE>(8, 1)).Picture(codeStream).Build();
  auto cut = good;
  cut.pop_back();
  auto indefinite = MxfBuilder().Triplet(kPartitionKey, std::vector<BYTE>(8, 1)).Build();
  indefinite.insert(indefinite.end(), kMxfPictureElementKey.begin(), kMxfPictureElementKey.end());
  indefinite.insert(indefinite.end(), {0x80, 0xFF, 0x4F});
  auto keyCut = good;
  // Five bytes of a 16-byte key are left at the end, at offset 28 + 20 + 40 = 88.
  keyCut.insert(keyCut.end(), kPartitionKey.begin(), kPartitionKey.begin() + 5);
  struct Case {
    const char* what;
    std::vector<BYTE> file;
    std::size_t buffer;
    eMxfCheck result;
    std::uint64_t offset;
  };
  // The picture starts at 28, behind the partition triplet. As two segments it needs 32 + 2 x 40 =
  // 112 bytes, and the last case offers 111.
  const Case cases[] = {
      {"whole", good, 614400, eMxfCheck::Playable, 0},
      {"value cut", cut, 614400, eMxfCheck::Cut, 28},
      {"key cut after the last triplet", keyCut, 614400, eMxfCheck::Cut, good.size()},
      {"indefinite length", indefinite, 614400, eMxfCheck::BadLength, 28},
      {"no picture", MxfBuilder().Triplet(kPartitionKey, {1, 2}, 0x10).Build(), 614400, eMxfCheck::NoPicture,
       0},
      {"picture too large for the buffer twice", good, 32 + 2 * 40 - 1, eMxfCheck::TooLarge, 28},
  };
  for (const Case& c : cases) {
    MemorySourceFile file(c.file);
    // An arbitrary position shows that the check does not depend on where the file stands and puts
    // the position back afterwards.
    file.Seek(3);
    const tMxfCheck check = CheckMxfFile(file, c.buffer);
    EXPECT_EQ(check.result, c.result) << c.what;
    EXPECT_EQ(check.offset, c.offset) << c.what;
    EXPECT_EQ(file.Position(), 3u) << c.what;
  }
}

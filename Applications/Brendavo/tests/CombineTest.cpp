// Joining encoded luma and chroma stream files into one two-segment stream.

#include <gtest/gtest.h>

#include "Applications/Brendavo/LumaChromaCombiner.h"
#include "Applications/Brendavo/RunFiles.h"
#include "Applications/Brendavo/tests/TestImages.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace brendavo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A writer's file: 8-byte compressed header, then records whose payloads are fake segments of the given
// lengths, each filled with its record number and a segment header's mode byte 0x77.
Bytes EncodedFile(const std::vector<std::uint32_t>& lengths, std::uint8_t fill) {
  // The last header byte is 4 here; the combiner's output carries the video mode in that place.
  Bytes file{'D', 'U', 'M', 'P', 0, 0, 0, 4};
  for (std::size_t r = 0; r < lengths.size(); ++r) {
    const std::uint32_t n = lengths[r];
    file.insert(file.end(),
                {'S', 'M', 'P', 'L', static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                 static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    // Byte 9 gets a value that differs from the fill, so a test can see that the combiner replaced
    // it. Record r is filled with fill + r, which tells the records of one file apart.
    for (std::uint32_t i = 0; i < n; ++i) file.push_back(i == 9 ? 0x77 : static_cast<std::uint8_t>(fill + r));
  }
  return file;
}

// Writes both inputs into the work directory, joins them and reads the result back; the message
// box script collects the texts that the combiner shows.
class CombineTest : public ::testing::Test {
 protected:
  void SetUp() override { ztc::ui::testing::UiApplication(); }
  HRESULT Combine(const Bytes& luma, const Bytes& chroma, BYTE mode) {
    testing::WriteAll(Dir() / "clip_Y.bin", luma);
    testing::WriteAll(Dir() / "clip_C.bin", chroma);
    return CombineLumaChroma(Path("clip_Y.bin"), Path("clip_C.bin"), Path("clip.bin"), mode);
  }
  static std::filesystem::path Dir() { return ztc::testing::WorkDir(); }
  static QString Path(const char* name) { return QString::fromStdString((Dir() / name).string()); }
  Bytes Result() const { return testing::ReadAll(Dir() / "clip.bin"); }
  ztc::ui::MessageBoxScript boxes_;
};

// Three luma records meet two chroma records, so two joined records come out and the third luma
// record is left over.
TEST_F(CombineTest, RecordsJoinChromaFirstUpToTheShorterFile) {
  ASSERT_EQ(Combine(EncodedFile({16, 20, 24}, 0x10), EncodedFile({12, 16}, 0x80), 3), S_OK);
  const Bytes out = Result();
  // The joined payloads are 12 + 16 = 28 and 16 + 20 = 36 bytes, each behind an 8-byte record
  // header, which makes 88 bytes with the file header.
  ASSERT_EQ(out.size(), 8u + (8 + 12 + 16) + (8 + 16 + 20));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), (Bytes{'D', 'U', 'M', 'P', 0, 0, 0, 3}));
  EXPECT_EQ(Bytes(out.begin() + 8, out.begin() + 16), (Bytes{'S', 'M', 'P', 'L', 0, 0, 0, 28}));
  EXPECT_EQ(out[16], 0x80);       // chroma segment first
  EXPECT_EQ(out[16 + 9], 3);      // its mode byte
  EXPECT_EQ(out[16 + 12], 0x10);  // then luma
  EXPECT_EQ(out[16 + 12 + 9], 2);
  // The second record starts at 8 + 8 + 28 = 44, and the low byte of its length is at offset 7.
  EXPECT_EQ(out[44 + 7], 36);
  EXPECT_TRUE(boxes_.Texts().empty());
}

// The luma segment gets the mode less one, held in a byte: mode 3 gives 2, while mode 0 wraps to
// 255.
TEST_F(CombineTest, OtherWidthsGiveModesZeroAnd255) {
  ASSERT_EQ(Combine(EncodedFile({16}, 1), EncodedFile({16}, 2), 0), S_OK);
  const Bytes out = Result();
  ASSERT_EQ(out.size(), 8u + 8 + 32);
  EXPECT_EQ(out[7], 0);
  EXPECT_EQ(out[16 + 9], 0);
  EXPECT_EQ(out[32 + 9], 255);
}

TEST_F(CombineTest, EmptyRecordsFailWithTheirMessage) {
  // The first pair is complete here; the empty luma record is met in the second pair and still
  // fails the whole call.
  EXPECT_EQ(Combine(EncodedFile({16, 0}, 1), EncodedFile({16, 16}, 2), 3), E_FAIL);
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Luma Encode Failed"});
  // The script keeps earlier texts, so they are cleared before the next expectation.
  boxes_.Clear();
  EXPECT_EQ(Combine(EncodedFile({16}, 1), EncodedFile({0}, 2), 3), E_FAIL);
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Chroma Encode Failed"});
}

// One file without records is enough to end the joining at once, and that counts as success; mode
// 6 still reaches the header.
TEST_F(CombineTest, NoRecordsGiveTheHeaderAlone) {
  ASSERT_EQ(Combine(EncodedFile({}, 1), EncodedFile({16}, 2), 6), S_OK);
  EXPECT_EQ(Result(), (Bytes{'D', 'U', 'M', 'P', 0, 0, 0, 6}));
}

TEST_F(CombineTest, OversizedSegmentIsRefusedAndCutRecordEndsTheStream) {
  // One byte more than the segment buffer holds must be refused.
  EXPECT_EQ(Combine(EncodedFile({kSegmentBufferSize + 1}, 1), EncodedFile({16}, 2), 3), E_FAIL);
  Bytes cut = EncodedFile({16, 40}, 1);
  // The second luma record still declares 40 bytes but has 30 left. It is treated as the end of
  // the stream, not as an error, although the chroma file has a whole second record.
  cut.resize(cut.size() - 10);
  ASSERT_EQ(Combine(cut, EncodedFile({16, 16}, 2), 3), S_OK);
  EXPECT_EQ(Result().size(), 8u + 8 + 32);  // only the whole first record
}

TEST_F(CombineTest, MissingInputFails) {
  // Removing a file that does not exist returns false without throwing, so this works whether or
  // not the file was there.
  std::filesystem::remove(Dir() / "clip_Y.bin");
  EXPECT_EQ(CombineLumaChroma(Path("clip_Y.bin"), Path("none.bin"), Path("clip.bin"), 3), E_FAIL);
}

TEST(RunFiles, NamesDerivedFromTheDestination) {
  // A .bin ending is replaced by the suffix; a name without an extension just has the suffix
  // appended, as the third case shows.
  EXPECT_EQ(DerivedPath("C:\\out\\clip.bin", "_UNC.bin"), "C:\\out\\clip_UNC.bin");
  EXPECT_EQ(DerivedPath("C:\\out\\clip.bin", "_UNCY.bin"), "C:\\out\\clip_UNCY.bin");
  EXPECT_EQ(DerivedPath("C:\\out\\clip", "_Y.bin"), "C:\\out\\clip_Y.bin");
  BYTE header[10];
  RawSourceHeader(0x3C, header);
  // The raw header is 10 bytes against 8 for the compressed form, and the byte passed in lands at
  // offset 8.
  EXPECT_EQ(Bytes(header, header + 10), (Bytes{'D', 'U', 'M', 'P', 0xFF, 0, 0, 4, 0x3C, 0x30}));
}

}  // namespace
}  // namespace brendavo

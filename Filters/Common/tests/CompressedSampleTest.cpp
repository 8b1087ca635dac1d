/*
 * Pins down the byte layout and limits of the compressed sample helpers: the NRW header, the split
 * into segments, the search for a second header, the raw frame trailer and the pixel packing
 * codes. Samples come from builder functions and are then cut, extended or overwritten so that a
 * rule is tried right at its edge. Expected values are spelled out as bytes and sums, so a changed
 * byte order, rounding or bound shows up. The tests share no state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Filters/Common/CompressedSample.h"
#include "Filters/Common/PixelPacking.h"
#include "Filters/Common/RawFrameTrailer.h"
#include "SampleBuilder.h"

using testing_samples::Join;
using testing_samples::Segment;
using testing_samples::TwoSegmentSample;

namespace {

// Copies the header's memory as it lies, so the comparison checks the stored byte order and not
// what the accessors make of it.
std::vector<BYTE> BytesOf(const tNrwHeader& header) {
  return {reinterpret_cast<const BYTE*>(&header), reinterpret_cast<const BYTE*>(&header) + sizeof header};
}

}  // namespace

TEST(NrwHeader, BuiltHeaderIsBigEndianWithRoundedWordCount) {
  // Five payload bytes round up to two 4-byte words, so the segment size is 16 + 2 * 4 = 24.
  const std::vector<BYTE> payload = {0xFF, 0x4F, 0xFF, 0x51, 0x00};
  const tNrwHeader header = MakeNrwHeader(0x01020304, 6, payload);
  EXPECT_EQ(BytesOf(header), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xF0, 0x01, 0x02, 0x03, 0x04, 0x01, 0x06,
                                                0x00, 0x02, 0x00, 0x00, 0x00, 0x02}));
  EXPECT_EQ(header.FrameNumber(), 0x01020304u);
  EXPECT_EQ(header.PayloadWords(), 2u);
  EXPECT_EQ(header.SegmentSize(), 24u);

  // A lone 0x12 is classed as kNrwPayloadOther, and an empty payload is allowed and has zero
  // words.
  EXPECT_EQ(MakeNrwHeader(0, 5, std::vector<BYTE>{0x12}).payloadForm, kNrwPayloadOther);
  EXPECT_EQ(MakeNrwHeader(0, 5, {}).PayloadWords(), 0u);

  tNrwHeader widest = header;
  // The size must be computed in 64 bits: the true value is 17179869196, while 32-bit arithmetic
  // would wrap to 12, less than the header itself.
  widest.SetPayloadWords(0xFFFFFFFF);
  EXPECT_EQ(widest.SegmentSize(), 16u + 4u * 0xFFFFFFFFull);
}

TEST(NrwHeader, SyncNeedsThreeFFAndAFieldId) {
  // F0 and F1 are accepted as the fourth byte and F2 is not; bytes after the fourth do not matter,
  // and fewer than four cannot match.
  const struct {
    std::vector<BYTE> bytes;
    bool sync;
  } cases[] = {{{0xFF, 0xFF, 0xFF, 0xF0}, true},  {{0xFF, 0xFF, 0xFF, 0xF1, 0x00}, true},
               {{0xFF, 0xFF, 0xFF, 0xF2}, false}, {{0xFF, 0xFF, 0xFE, 0xF0}, false},
               {{0xFF, 0xFF, 0xFF}, false},       {{}, false}};
  for (const auto& c : cases) EXPECT_EQ(HasNrwSync(c.bytes), c.sync) << c.bytes.size();
  // One byte short of the 16-byte header.
  EXPECT_FALSE(ReadNrwHeader(std::vector<BYTE>(15, 0xFF)).has_value());
}

TEST(CompressedSample, SplitsTwoSegmentSampleByWordCounts) {
  // 101 bytes round up to 26 words and 37 to 10, so the segments take 120 and 56 bytes.
  std::vector<BYTE> sample = TwoSegmentSample(6, 9, 101, 37);
  const std::size_t chromaSize = 16 + 4 * 26, lumaSize = 16 + 4 * 10;
  ASSERT_EQ(sample.size(), chromaSize + lumaSize);
  sample.insert(sample.end(), 8, 0xEE);  // bytes beyond both segments belong to neither

  const auto segments = SplitSample(sample);
  ASSERT_TRUE(segments.has_value());
  EXPECT_TRUE(segments->IsTwoSegment());
  EXPECT_EQ(segments->first.data(), sample.data());
  EXPECT_EQ(segments->first.size(), chromaSize);
  EXPECT_EQ(segments->second.data(), sample.data() + chromaSize);
  EXPECT_EQ(segments->second.size(), lumaSize);
  // Byte 9 of a header holds the video mode; the luma half of a mode 6 sample carries 5.
  EXPECT_EQ(segments->second[9], 5);
}

TEST(CompressedSample, OneSegmentSampleIsTheWholeSample) {
  // A second segment follows in each case, yet the mode in the first header keeps the sample
  // whole. Modes 3 and 6, which the other tests split, are left out.
  for (BYTE mode : {0, 1, 2, 4, 5, 8, 9}) {
    // Luma first (2 or 5) is not a two-segment sample.
    const std::vector<BYTE> sample = Join(Segment(mode, 1, 40), Segment(3, 1, 8));
    const auto segments = SplitSample(sample);
    ASSERT_TRUE(segments.has_value());
    EXPECT_FALSE(segments->IsTwoSegment());
    EXPECT_EQ(segments->first.size(), sample.size()) << int(mode);
  }
}

TEST(CompressedSample, RefusesSamplesWhoseHeadersRunPastTheEnd) {
  const std::vector<BYTE> whole = TwoSegmentSample(3, 4, 64, 64);
  std::vector<BYTE> hugeFirst = whole;
  // Bytes 12 to 15 are the big-endian word count. With all bits set, a size kept in 32 bits would
  // wrap to 12 and seem to fit.
  hugeFirst[12] = hugeFirst[13] = hugeFirst[14] = hugeFirst[15] = 0xFF;
  std::vector<BYTE> hugeSecond = whole;
  // The first segment is 16 + 64 = 80 bytes long, so this is the top byte of the second header's
  // word count.
  hugeSecond[80 + 12] = 0x7F;

  // The whole sample has 160 bytes. The cuts leave 15, 0, 80, 90 and 159 of them: inside the first
  // header, nothing, exactly at the end of the first segment, inside the second header, and one
  // byte short.
  const struct {
    const char* what;
    std::vector<BYTE> sample;
  } cases[] = {
      {"shorter than a header", std::vector<BYTE>(whole.begin(), whole.begin() + 15)},
      {"empty", {}},
      {"first segment only", std::vector<BYTE>(whole.begin(), whole.begin() + 80)},
      {"second header cut", std::vector<BYTE>(whole.begin(), whole.begin() + 90)},
      {"second segment cut", std::vector<BYTE>(whole.begin(), whole.end() - 1)},
      {"first word count beyond the sample", hugeFirst},
      {"second word count beyond the sample", hugeSecond},
  };
  for (const auto& c : cases) EXPECT_FALSE(SplitSample(c.sample).has_value()) << c.what;
  // The uncut sample must split, or the refusals above would prove nothing.
  EXPECT_TRUE(SplitSample(whole).has_value());
}

TEST(CompressedSample, SecondHeaderSearchStaysInsideTheSample) {
  const std::vector<BYTE> sample = TwoSegmentSample(6, 1, 8, 8);
  // Eight chroma bytes are two words, so the second header starts at 16 + 8 = 24.
  EXPECT_EQ(FindSecondNrwHeader(sample), std::optional<std::size_t>(24));

  // A header starting exactly 4 bytes before the end is past the search limit; one byte earlier is found.
  std::vector<BYTE> tail(40, 0);
  // The sync fills bytes 36 to 39 of 40 and is still refused, because the search needs offset + 4
  // to be less than the size; 41 bytes satisfy that.
  tail[36] = tail[37] = tail[38] = 0xFF;
  tail[39] = 0xF1;
  EXPECT_FALSE(FindSecondNrwHeader(tail).has_value());
  tail.push_back(0);
  EXPECT_EQ(FindSecondNrwHeader(tail), std::optional<std::size_t>(36));

  // The sample's own header at 0 and a sync cut off at the end are not found.
  std::vector<BYTE> cut = Segment(0, 1, 8);
  cut.insert(cut.end(), {0xFF, 0xFF, 0xFF});
  EXPECT_FALSE(FindSecondNrwHeader(cut).has_value());
  EXPECT_FALSE(FindSecondNrwHeader(std::vector<BYTE>(3, 0xFF)).has_value());
}

TEST(RawFrameTrailer, BigEndianFieldsAtTheSampleEnd) {
  // Width 1440 is 05 A0 and height 244 is 00 F4; the packing has depth index 1 in its high byte
  // and code 0x15 in its low byte.
  const tRawFrameTrailer trailer = MakeRawFrameTrailer(1440, 244, MakePixelPacking(1, PACKING_8BIT_YUY2));
  std::vector<BYTE> sample(10, 0x55);
  sample.insert(sample.end(), reinterpret_cast<const BYTE*>(&trailer),
                reinterpret_cast<const BYTE*>(&trailer) + sizeof trailer);
  EXPECT_EQ(std::vector<BYTE>(sample.end() - 6, sample.end()),
            (std::vector<BYTE>{0x05, 0xA0, 0x00, 0xF4, 0x01, 0x15}));
  const auto read = ReadRawFrameTrailer(sample);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Width(), 1440);
  EXPECT_EQ(read->Height(), 244);
  EXPECT_EQ(read->Packing(), 0x0115);
  EXPECT_FALSE(read->IsUnchanged());
  EXPECT_EQ(RawFrameDataLength(sample), 10u);

  // Marking replaces only the packing field, with 0x8000; width and height stay readable.
  MarkRawFrameTrailerUnchanged(std::span<BYTE, 6>(sample.data() + 10, 6));
  EXPECT_EQ(std::vector<BYTE>(sample.end() - 6, sample.end()),
            (std::vector<BYTE>{0x05, 0xA0, 0x00, 0xF4, 0x80, 0x00}));
  EXPECT_TRUE(ReadRawFrameTrailer(sample)->IsUnchanged());

  EXPECT_FALSE(ReadRawFrameTrailer(std::vector<BYTE>(5)).has_value());
  // A sample shorter than the 6-byte trailer has a data length of 0; a plain unsigned 5 - 6 would
  // wrap to a huge value.
  EXPECT_EQ(RawFrameDataLength(std::vector<BYTE>(5)), 0u);
}

TEST(PixelPacking, CodesDepthsAndFrameLengths) {
  // Codes 0x18 to 0x1B repeat the layouts of 0x14 to 0x17 with twice the bytes per pixel.
  const struct {
    BYTE code;
    int bytesPerPixel;
    const char* text;
  } cases[] = {{0x14, 1, "8-bit Y"},     {0x15, 2, "8-bit YUY2"}, {0x16, 2, "8-bit YYUV"},
               {0x17, 1, "8-bit UVUV"},  {0x18, 2, "16-bit Y"},   {0x19, 4, "16-bit  YUY2"},
               {0x1A, 4, "16-bit YYUV"}, {0x1B, 2, "16-bit UVUV"}};
  for (const auto& c : cases) {
    EXPECT_EQ(BytesPerPixel(c.code), c.bytesPerPixel) << int(c.code);
    EXPECT_STREQ(PackingText(c.code), c.text);
  }
  // 0x13 lies just below the first code. Unknown codes give 0 bytes or a null text, so callers
  // must check before using either.
  EXPECT_EQ(BytesPerPixel(0x13), 0);
  EXPECT_EQ(PackingText(0), nullptr);
  EXPECT_EQ(BitsPerSample(0), 8);
  EXPECT_EQ(BitsPerSample(4), 16);
  // Depth indexes run from 0 to 4; 5 is the first one outside and gives 0.
  EXPECT_EQ(BitsPerSample(5), 0);
  EXPECT_STREQ(DepthText(2), "12-bit");
  const ePixelPacking packing = MakePixelPacking(3, PACKING_16BIT_YYUV);
  EXPECT_EQ(packing, 0x031A);
  EXPECT_EQ(PackingDepthIndex(packing), 3);
  // Only the packing code sets the length: 0x1A takes 4 bytes per pixel, making 8294400 bytes.
  EXPECT_EQ(RawFrameLength(1920, 1080, packing), 1920ull * 1080 * 4);
}

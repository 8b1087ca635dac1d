/*
 * Checks the frame-file functions on small hand-built byte vectors: the writers, the search for a
 * second segment, the progression test and the merge. Segment() lays out a code-stream with known
 * offsets, so expected files can be cut out of the input and compared byte for byte. Files go to
 * the test's work folder, and refusals are judged by the return value, the message boxes and the
 * absence of a file. The writers and the split change the length they are given, and the merge
 * changes its luma buffer, so lengths are set anew and a copy of the luma is kept.
 */
#include "Applications/Lumivet/FrameFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Applications/Lumivet/tests/StreamFixtures.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/MessageBoxScript.h"

using namespace lumivet;
using lumivet::testing::Bytes;
namespace fs = std::filesystem;

namespace {

QString PathIn(const std::string& name) {
  return QString::fromStdString((ztc::testing::WorkDir() / name).string());
}

// Sixteen bytes with the frame number in bytes 4 to 7, high byte first. Just the low byte is
// filled, so a number above 255 would be cut.
Bytes Header(std::uint32_t frameNumber = 1) {
  return {0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, static_cast<BYTE>(frameNumber), 1, 3, 0, 2, 0, 0, 0, 0};
}

// A schematic code-stream segment: NRW Header, SOC, SIZ with the given components (depth, XRsiz, YRsiz), a
// COD with the progression order, SOT, SOD, tile data and EOC.
Bytes Segment(const std::vector<std::array<BYTE, 3>>& components, BYTE order, const Bytes& data) {
  Bytes s = Header();
  // One component gives a SIZ length of 38 + 3 = 41. The high byte is fixed at zero, so more than
  // 72 components would overflow the low one.
  s.insert(s.end(), {0xFF, 0x4F, 0xFF, 0x51, 0x00, static_cast<BYTE>(38 + 3 * components.size())});
  // The filler runs from 0x10 to 0x31 without a 0xFF, so no marker appears here by accident, and a
  // shifted copy shows in a comparison.
  for (int i = 0; i < 34; ++i) s.push_back(static_cast<BYTE>(0x10 + i));  // Rsiz .. YTOsiz
  s.insert(s.end(), {0x00, static_cast<BYTE>(components.size())});
  for (const auto& c : components) s.insert(s.end(), c.begin(), c.end());
  s.insert(s.end(), {0xFF, 0x52, 0x00, 0x0C, 0x00, order, 0x00, 0x01, 0x00, 0x05, 0x04, 0x04, 0x00, 0x00});
  // A tile-part length of 0 lets the tile data run up to EOC, so data of any length fits without a
  // patch, also after a merge.
  s.insert(s.end(), {0xFF, 0x90, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0x93});
  s.insert(s.end(), data.begin(), data.end());
  s.insert(s.end(), {0xFF, 0xD9});
  return s;
}

// Takes the half-open range from..to. Both ends must lie inside the vector, because nothing checks
// the iterators.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t to) {
  return Bytes(b.begin() + from, b.begin() + to);
}

}  // namespace

TEST(FrameFiles, WritersDropTheNrwHeaderAndTheJp2WriterPutsThePreambleFirst) {
  Bytes sample(1016, 0x11);
  // The first byte after the 16-byte header differs from the rest, so dropping one byte too many
  // or too few is noticed.
  sample[16] = 0xFF;
  std::size_t length = sample.size();
  ASSERT_TRUE(WriteJ2cFile(PathIn("a.J2C"), sample.data(), length));
  EXPECT_EQ(length, 1000u);
  EXPECT_EQ(lumivet::testing::ReadFile(ztc::testing::WorkDir() / "a.J2C"), Slice(sample, 16, 1016));

  // The first writer lowered length from 1016 to 1000, so it is set again. The JP2 file then holds
  // 85 + 1000 = 1085 bytes.
  length = sample.size();
  ASSERT_TRUE(WriteJp2File(PathIn("a.JP2"), sample.data(), length));
  const Bytes jp2 = lumivet::testing::ReadFile(ztc::testing::WorkDir() / "a.JP2");
  ASSERT_EQ(jp2.size(), 1085u);
  EXPECT_EQ(Slice(jp2, 0, 85), Bytes(Jp2Preamble.begin(), Jp2Preamble.end()));
  EXPECT_EQ(jp2[85], 0xFF);
}

TEST(FrameFiles, PreambleStatesTheFixedImageHeader) {
  const Bytes expected = {0x00, 0x00, 0x02, 0x1C, 0x00, 0x00, 0x07, 0x80, 0x00, 0x03, 0x08, 0x07, 0x00, 0x00};
  EXPECT_EQ(Bytes(Jp2Preamble.begin() + 48, Jp2Preamble.begin() + 62), expected);
  EXPECT_EQ(Jp2Preamble[76], 0x12);  // sYCC
  // A box length of 0 means that the jp2c box runs to the end of the file, so one fixed preamble
  // serves a code-stream of any length.
  EXPECT_EQ(Bytes(Jp2Preamble.begin() + 77, Jp2Preamble.end()), (Bytes{0, 0, 0, 0, 'j', 'p', '2', 'c'}));
}

TEST(FrameFiles, WritersRefuseSamplesShorterThanTheirHeaderAndFilesThatCannotBeMade) {
  ztc::ui::MessageBoxScript boxes;
  Bytes shortSample(10, 0xFF);
  std::size_t length = shortSample.size();
  EXPECT_FALSE(WriteJ2cFile(PathIn("short.J2C"), shortSample.data(), length));
  length = 0;
  EXPECT_FALSE(WriteJp2File(PathIn("empty.JP2"), shortSample.data(), length));
  EXPECT_FALSE(fs::exists(ztc::testing::WorkDir() / "short.J2C"));
  EXPECT_FALSE(fs::exists(ztc::testing::WorkDir() / "empty.JP2"));

  // Long enough for the header, so the missing folder is what makes the write fail, and the length
  // must then stay at 40.
  Bytes sample(40, 0xFF);
  length = sample.size();
  EXPECT_FALSE(WriteJ2cFile(PathIn("missing/folder.J2C"), sample.data(), length));
  EXPECT_EQ(length, 40u);
  EXPECT_EQ(boxes.Texts(), (std::vector<QString>{"Failed to create J2C File", "Failed to create JP2 File",
                                                 "Failed to create J2C File"}));
}

TEST(FrameFiles, FindSecondHeaderAcceptsF0AndF1FromOffset16InsideTheLimit) {
  struct Case {
    std::size_t at;
    BYTE fieldId;
    std::size_t limit;
    bool found;
  };
  // For a header at 30, limit 35 allows it (30 < 31) and limit 34 does not (30 < 30). With limit
  // 3, an unsigned limit - 4 would wrap to a huge number and the header at 16 would be found.
  const Case cases[] = {
      {16, 0xF0, 64, true}, {16, 0xF1, 64, true},  {16, 0xF2, 64, false},
      {30, 0xF0, 35, true}, {30, 0xF0, 34, false},  // i must stay below limit - 4
      {16, 0xF0, 3, false},                         // a limit below 4 finds nothing
  };
  for (const Case& c : cases) {
    Bytes buffer(64, 0x00);
    buffer[0] = buffer[1] = buffer[2] = 0xFF;  // the first header is never reported
    buffer[3] = 0xF0;
    buffer[c.at] = buffer[c.at + 1] = buffer[c.at + 2] = 0xFF;
    buffer[c.at + 3] = c.fieldId;
    const auto found = FindSecondHeader(buffer.data(), c.limit);
    EXPECT_EQ(found.has_value(), c.found) << c.at << " " << int(c.fieldId) << " " << c.limit;
    // Testing found again keeps a failed expectation from dereferencing an empty optional.
    if (c.found && found) {
      EXPECT_EQ(*found, c.at);
    }
  }
}

TEST(FrameFiles, SkipToSecondSegmentKeepsTheLumaSegment) {
  const Bytes chroma = lumivet::testing::MakeSegment(Bytes(21, 0x22), 7, 3);
  const Bytes luma = lumivet::testing::MakeSegment(Bytes(13, 0x33), 7, 2);
  Bytes sample = chroma;
  sample.insert(sample.end(), luma.begin(), luma.end());
  std::size_t length = sample.size();
  // The luma segment moves to the front of the same buffer and length shrinks to its size.
  ASSERT_TRUE(SkipToSecondSegment(sample.data(), length));
  EXPECT_EQ(Slice(sample, 0, length), luma);

  Bytes single = lumivet::testing::MakeSegment(Bytes(13, 0x33), 7, 2);
  const Bytes before = single;
  length = single.size();
  EXPECT_FALSE(SkipToSecondSegment(single.data(), length));
  EXPECT_EQ(single, before);
  EXPECT_EQ(length, before.size());
}

TEST(FrameFiles, ComponentProgressionIsPcrlOrCprlOfTheFirstCod) {
  for (BYTE order = 0; order <= 4; ++order) {
    const Bytes segment = Segment({{7, 1, 1}}, order, {0x01, 0x02});
    EXPECT_EQ(IsComponentProgression(segment.data(), segment.size()), order >= 3) << int(order);
  }
  // A frame number that holds the COD marker's bytes is not taken for the marker.
  Bytes segment = Segment({{7, 1, 1}}, 4, {0x01});
  // A scan that began inside the header would take offset 5 for the COD marker and read the order
  // from offset 10, which holds 0, so the answer would be false.
  segment[5] = 0xFF;
  segment[6] = 0x52;
  segment[7] = 0x00;
  EXPECT_TRUE(IsComponentProgression(segment.data(), segment.size()));
  // A COD cut off before its progression byte.
  const std::size_t cod = *FindMarker(segment.data(), segment.size(), kMarkerCod);
  // The order is the sixth byte of the COD, at cod + 5, so this length ends just before it.
  EXPECT_FALSE(IsComponentProgression(segment.data(), cod + 5));
}

TEST(FrameFiles, MergeJoinsLumaHeaderChromaComponentsAndBothTileDatas) {
  ztc::ui::MessageBoxScript boxes;
  Bytes luma = Segment({{7, 1, 1}}, 4, {0x0A, 0x0B, 0x0C});
  const Bytes chroma = Segment({{7, 2, 1}, {7, 2, 1}}, 4, {0x0D, 0x0E});
  const Bytes originalLuma = luma;
  ASSERT_EQ(MergeLumaChromaJp2(luma.data(), luma.size(), chroma.data(), chroma.size(), PathIn("m.JP2")),
            MergeResult::kWritten);
  const Bytes merged = lumivet::testing::ReadFile(ztc::testing::WorkDir() / "m.JP2");

  // SOC at 16 and SIZ at 18: the luma part up to its first component is 45 bytes.
  Bytes expected(Jp2Preamble.begin(), Jp2Preamble.end());
  // Byte 61 follows the one luma component. In this slice, index 5 is byte 21, the low byte of the
  // SIZ length, and index 41 is byte 57, the low byte of the component count. Two more components
  // raise the length from 41 to 47.
  Bytes head = Slice(originalLuma, 16, 61);
  head[5] = 0x2F;   // SIZ length 47
  head[41] = 0x03;  // three components
  expected.insert(expected.end(), head.begin(), head.end());
  expected.insert(expected.end(), {7, 2, 1, 7, 2, 1});
  const std::size_t e = originalLuma.size() - 2;
  const Bytes rest = Slice(originalLuma, 61, e);
  expected.insert(expected.end(), rest.begin(), rest.end());
  expected.insert(expected.end(), {0x0D, 0x0E, 0xFF, 0xD9});
  EXPECT_EQ(merged, expected);
  // With three bytes of luma data, e is 92, which gives 85 + 45 + 6 + 31 + 4 = 171 bytes.
  EXPECT_EQ(merged.size(), 85 + (18 + 27) + 6 + (e - 18 - 43) + 4);
  EXPECT_EQ(luma[18 + 3], 0x2F);  // patched in place
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST(FrameFiles, MergeRefusesSegmentsThatAreNoCodeStreamWithoutWritingOrReadingOutside) {
  const Bytes goodLuma = Segment({{7, 1, 1}}, 4, {0x0A});
  const Bytes goodChroma = Segment({{7, 2, 1}, {7, 2, 1}}, 4, {0x0D});
  auto without = [](Bytes b, BYTE marker) {
    const std::size_t at = *FindMarker(b.data(), b.size(), marker);
    // Changing the marker's second byte hides it from the search while the segment keeps its
    // length and other content.
    b[at + 1] = 0x00;
    return b;
  };
  const std::pair<Bytes, Bytes> cases[] = {
      {without(goodLuma, kMarkerSiz), goodChroma},
      {without(goodLuma, kMarkerEoc), goodChroma},
      {goodLuma, without(goodChroma, kMarkerSiz)},
      {goodLuma, without(goodChroma, kMarkerSod)},
      {Slice(goodLuma, 0, 40), goodChroma},  // SIZ cut short
      {goodLuma, Slice(goodChroma, 0, 60)},  // chroma components cut short
      {Slice(goodLuma, 0, 10), Slice(goodChroma, 0, 10)},
      {Bytes(), Bytes()},
  };
  int index = 0;
  for (auto [luma, chroma] : cases) {
    // Exact-size heap copies, so that a read past either end is caught.
    auto lumaCopy = std::make_unique<BYTE[]>(luma.size());
    std::copy(luma.begin(), luma.end(), lumaCopy.get());
    auto chromaCopy = std::make_unique<BYTE[]>(chroma.size());
    std::copy(chroma.begin(), chroma.end(), chromaCopy.get());
    // A name for each case, so a file left by one cannot be mistaken for the result of another.
    const QString name = PathIn("bad" + std::to_string(index) + ".JP2");
    EXPECT_EQ(MergeLumaChromaJp2(lumaCopy.get(), luma.size(), chromaCopy.get(), chroma.size(), name),
              MergeResult::kNotACodeStream)
        << index;
    EXPECT_FALSE(fs::exists(name.toStdString())) << index;
    ++index;
  }
}

#include "Driver/Logic/FirmwareImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Driver/Logic/ChipAddressSpace.h"

namespace tressil {
namespace {

// Writes the most significant byte first, so 0x00050000 is stored as 00 05 00 00. The caller must
// already have sized the vector to hold at + 4 bytes, as nothing here grows it.
void PutBigEndian32(std::vector<UCHAR>& bytes, size_t at, ULONG value) {
  bytes[at] = static_cast<UCHAR>(value >> 24);
  bytes[at + 1] = static_cast<UCHAR>(value >> 16);
  bytes[at + 2] = static_cast<UCHAR>(value >> 8);
  bytes[at + 3] = static_cast<UCHAR>(value);
}

// A combined image: file header, then each section's header and payload (payload byte i = seed + i).
std::vector<UCHAR> CombinedImage(ULONG address1, ULONG length1, ULONG address2, ULONG length2) {
  // The 0xEE fill stays in the header bytes that are not set below, so a parser reading past a
  // payload into the next header yields recognisable values.
  std::vector<UCHAR> bytes(8 + 16 + length1 + 16 + length2, 0xEE);
  size_t at = 8;
  for (auto [address, length, seed] : {std::tuple{address1, length1, 0x10}, {address2, length2, 0x80}}) {
    // Within a 16-byte section header the address sits at offset 4 and the payload length in bytes
    // at offset 12.
    PutBigEndian32(bytes, at + 4, address);
    PutBigEndian32(bytes, at + 12, length);
    for (ULONG i = 0; i < length; ++i) bytes[at + 16 + i] = static_cast<UCHAR>(seed + i);
    // Advances by the exact length without rounding, so a 6-byte section 1 puts the next header at
    // 8 + 16 + 6 = 30, which is not a multiple of four.
    at += 16 + length;
  }
  return bytes;
}

TEST(FirmwareImage, KindFollowsTheLastCharacterOfThePath) {
  const std::string kel = "encType2.kel", vrd = "encType2.vrd", other = "image.bin";
  EXPECT_EQ(FirmwareImage::KindOfPath(kel.c_str(), kel.size()), eFirmwareKind::kRaw);
  EXPECT_EQ(FirmwareImage::KindOfPath(vrd.c_str(), vrd.size()), eFirmwareKind::kCombined);
  EXPECT_EQ(FirmwareImage::KindOfPath(other.c_str(), other.size()), eFirmwareKind::kCombined);
  // The same call must accept 16-bit characters as well as plain char.
  const std::u16string wide = u"decType2.kel";
  EXPECT_EQ(FirmwareImage::KindOfPath(wide.c_str(), wide.size()), eFirmwareKind::kRaw);
}

TEST(FirmwareImage, RawImageWordsArePaddedAndLimited) {
  struct {
    size_t size;
    bool ok;
    // Byte count divided by four, rounded up: 5 bytes need 2 words, and 32768 bytes give the
    // largest accepted count, 8192.
    size_t words;
  } cases[] = {{0, true, 0}, {1, true, 1},        {4, true, 1},
               {5, true, 2}, {32768, true, 8192}, {32769, false, 0}};
  for (const auto& c : cases) {
    std::vector<UCHAR> bytes(c.size);
    for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<UCHAR>(i + 1);
    std::vector<tFirmwareSegment> segments;
    ASSERT_EQ(FirmwareImage::ParseRaw(bytes.data(), bytes.size(), segments), c.ok) << c.size;
    if (!c.ok) {
      EXPECT_TRUE(segments.empty());
      continue;
    }
    // Holds for size 0 too: an empty raw image succeeds with one segment that has no words.
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].address, 0x00050000u);
    EXPECT_EQ(segments[0].words.size(), c.words) << c.size;
  }
  const UCHAR one[] = {0xAB};
  std::vector<tFirmwareSegment> segments;
  ASSERT_TRUE(FirmwareImage::ParseRaw(one, 1, segments));
  // Padding goes into the low-order bytes, so a lone 0xAB becomes the top byte of its word.
  EXPECT_EQ(segments[0].words[0], 0xAB000000u);
  const UCHAR five[] = {1, 2, 3, 4, 5};
  // Reuses the filled list, so the parser must replace earlier segments for index 0 to show the
  // new words.
  ASSERT_TRUE(FirmwareImage::ParseRaw(five, 5, segments));
  EXPECT_EQ(segments[0].words, (std::vector<ULONG>{0x01020304, 0x05000000}));
}

TEST(FirmwareImage, CombinedImageSectionsAndRoundedLengths) {
  // Section 1 of 6 bytes: its second word takes the first two bytes of section 2's header from the file.
  std::vector<UCHAR> bytes = CombinedImage(0x00050000, 6, 0x00100000, 8);
  std::vector<tFirmwareSegment> segments;
  ASSERT_TRUE(FirmwareImage::ParseCombined(bytes.data(), bytes.size(), segments));
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].address, 0x00050000u);
  EXPECT_EQ(segments[0].words, (std::vector<ULONG>{0x10111213, 0x1415EEEE}));
  EXPECT_EQ(segments[1].address, 0x00100000u);
  EXPECT_EQ(segments[1].words, (std::vector<ULONG>{0x80818283, 0x84858687}));
  // A last section whose rounded length runs past the file reads zero bytes there.
  bytes = CombinedImage(0x00050000, 4, 0x00200000, 3);
  ASSERT_TRUE(FirmwareImage::ParseCombined(bytes.data(), bytes.size(), segments));
  // Only the rounded-up part may lie beyond the file: the three real bytes 80 81 82 are present
  // and the fourth is read as zero.
  EXPECT_EQ(segments[1].words, (std::vector<ULONG>{0x80818200}));
  // Further bytes after section 2 are not loaded.
  bytes.resize(bytes.size() + 40, 0x55);
  ASSERT_TRUE(FirmwareImage::ParseCombined(bytes.data(), bytes.size(), segments));
  EXPECT_EQ(segments.size(), 2u);
}

TEST(FirmwareImage, MalformedCombinedImagesAreRefusedWhole) {
  // 72 bytes in all: section 1's header starts at 8 and its payload at 24, section 2's header at
  // 40 and its payload at 56. The truncated cases below cut at these boundaries.
  const std::vector<UCHAR> good = CombinedImage(0x00050000, 16, 0x00100000, 16);
  struct {
    const char* what;
    std::vector<UCHAR> bytes;
  } cases[] = {
      {"empty", {}},
      {"only the file header", std::vector<UCHAR>(8)},
      {"section 1 header cut short", std::vector<UCHAR>(good.begin(), good.begin() + 20)},
      {"section 1 longer than the file", CombinedImage(0x00050000, 16, 0x00100000, 16)},
      {"section 2 header beyond the file", std::vector<UCHAR>(good.begin(), good.begin() + 24 + 16 + 8)},
      {"section 2 payload beyond the file", std::vector<UCHAR>(good.begin(), good.end() - 1)},
      {"section 1 at a read-only address", CombinedImage(0x00010000, 16, 0x00100000, 16)},
      {"section 2 at an address outside every range", CombinedImage(0x00050000, 16, 0x00300000, 16)},
      {"section 2 running out of its range", CombinedImage(0x00050000, 16, 0x00057FFC, 8)},
      {"section running past the top of the address space", CombinedImage(0x00050000, 16, 0xFFFFFFFC, 8)},
      {"file larger than the buffer", CombinedImage(0x00050000, 16, 0x00100000, 65792)},
  };
  // Patches section 1's length field by table index, so this row must stay fourth. Without the
  // patch it is a valid image and the refusal check would fail. In 32 bits, 24 + 0xFFFFFFF0 comes
  // out as 8, which would look as if it were inside the file.
  PutBigEndian32(cases[3].bytes, 8 + 12, 0xFFFFFFF0);  // length that would wrap an offset
  for (auto& c : cases) {
    // Starts with a stale segment, so the emptiness check proves that a refusal clears the list.
    std::vector<tFirmwareSegment> segments{{1, {2}}};
    EXPECT_FALSE(FirmwareImage::ParseCombined(c.bytes.data(), c.bytes.size(), segments)) << c.what;
    EXPECT_TRUE(segments.empty()) << c.what;
  }
  // The largest file that fits the buffer still loads.
  const std::vector<UCHAR> largest = CombinedImage(0x00100000, 0x8000, 0x00200000, 65792 - 40 - 0x8000);
  // The 40 bytes taken off section 2's length are the file header and two section headers: 8 + 16
  // + 16.
  ASSERT_EQ(largest.size(), 65792u);
  std::vector<tFirmwareSegment> segments;
  EXPECT_TRUE(FirmwareImage::ParseCombined(largest.data(), largest.size(), segments));
}

TEST(ChipAddressSpace, ReadableAndWritableRanges) {
  EXPECT_TRUE(ChipAddressSpace::IsReadable(0x00000000));
  EXPECT_TRUE(ChipAddressSpace::IsReadable(0x0002FFFC));
  // Readable does not imply writable: the same address passes the read check just above.
  EXPECT_FALSE(ChipAddressSpace::IsWritable(0x0002FFFC));
  EXPECT_FALSE(ChipAddressSpace::IsReadable(0x00008000));
  EXPECT_FALSE(ChipAddressSpace::IsReadable(0x00300000));
  EXPECT_TRUE(ChipAddressSpace::IsWritable(0x00057F34));
  EXPECT_TRUE(ChipAddressSpace::IsWritable(0xFFFC001C));
  EXPECT_FALSE(ChipAddressSpace::IsWritable(0xFFFC0020));
  EXPECT_TRUE(ChipAddressSpace::IsWritable(0xFFFF1404));
  // The last byte address is accepted, so a single-address check does not demand word alignment.
  EXPECT_TRUE(ChipAddressSpace::IsWritable(0xFFFFFFFF));
  // The count is in words, not bytes: 8192 words from 0x00050000 end just below 0x00058000, and
  // one more word leaves the range.
  EXPECT_TRUE(ChipAddressSpace::IsWritableRange(0x00050000, 8192));
  EXPECT_FALSE(ChipAddressSpace::IsWritableRange(0x00050000, 8193));
  // The second word would wrap round to address 0, so the range is refused although its first word
  // is writable.
  EXPECT_FALSE(ChipAddressSpace::IsWritableRange(0xFFFFFFFC, 2));
}

}  // namespace
}  // namespace tressil

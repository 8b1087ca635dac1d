/*
 * Pins the byte layout of the records that pass between user mode and the driver, together with
 * the decoder check and the property set identifiers. The layout tests set named members, copy the
 * record into a byte vector and look at fixed indices, so a changed member order, size or packing
 * shows up as a wrong byte. The decoder check test goes the other way: it writes a byte by offset
 * and lets the check read the members.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Include/BoardProperties.h"
#include "Include/BoardRecords.h"

namespace {

// The raw copy requires a trivially copyable T; comparing two of these vectors also compares the
// record sizes.
template <typename T>
std::vector<BYTE> BytesOf(const T& record) {
  std::vector<BYTE> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

}  // namespace

TEST(BoardRecords, DefaultDecoderRecordBytes) {
  EXPECT_EQ(BytesOf(DefaultDecoderParms()),
            (std::vector<BYTE>{0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x01}));
  EXPECT_EQ(DefaultCodecBoardParms().decoder.videoMode, 4);
  EXPECT_TRUE(CheckDecoderParameters(DefaultDecoderParms()));
}

TEST(BoardRecords, DecoderCheckLooksOnlyAtBytesOneAndThree) {
  const struct {
    int offset;
    BYTE value;
    bool passes;
  } cases[] = {{1, 2, true}, {1, 3, false}, {3, 2, false}, {3, 4, false}, {0, 0xFF, true}, {11, 0xFF, true}};
  // A fresh default per case means that one changed byte alone decides the result.
  for (const auto& c : cases) {
    tDecoderParms parms = DefaultDecoderParms();
    reinterpret_cast<BYTE*>(&parms)[c.offset] = c.value;
    EXPECT_EQ(CheckDecoderParameters(parms), c.passes) << c.offset << " " << int(c.value);
  }
}

// The blocks travel as bytes between user mode and the driver: the halves must sit at the documented offsets.
TEST(BoardRecords, BlocksPlaceTheirPartsAtDocumentedOffsets) {
  tCaptureBoardParms capture = DefaultCaptureBoardParms();
  capture.encoder[1].videoMode = VIDEOMODE_1080I_LUMA;
  capture.encoder[1].codeStreamFormat = 0x02;
  const std::vector<BYTE> captureBytes = BytesOf(capture);
  // One byte precedes the encoder records, so encoder[1] starts at 1 + 240 = 241; its format byte
  // is at 241 + 15 and that of encoder[0] at 1 + 15.
  EXPECT_EQ(captureBytes[0], 1);
  EXPECT_EQ(captureBytes[241], 2);
  EXPECT_EQ(captureBytes[241 + 15], 2);
  EXPECT_EQ(captureBytes[1 + 15], 1);

  tCodecBoardParms codec = DefaultCodecBoardParms();
  codec.decoder.streamFormat = 2;
  const std::vector<BYTE> codecBytes = BytesOf(codec);
  EXPECT_EQ(codecBytes[1], 4);
  EXPECT_EQ(codecBytes[241], 4);
  // The decoder record follows one leading byte and 240 encoder bytes; its last byte is 241 + 11 =
  // 252.
  EXPECT_EQ(codecBytes[252], 2);

  tChipRegisterBlock block{};
  block.chip[1].memoryAddress = 0x11223344;
  block.chip[1].memory[63] = 0xAABBCCDD;
  const std::vector<BYTE> blockBytes = BytesOf(block);
  // The second chip starts at 284. Its address 0x11223344 is stored low byte first, so 0x44 comes
  // at 24 and 0x11 at 27.
  EXPECT_EQ(blockBytes[284 + 24], 0x44);
  EXPECT_EQ(blockBytes[284 + 27], 0x11);
  EXPECT_EQ(blockBytes[567], 0xAA);

  tRawFrameFormat format{1920, 540, 0x0115, 0x30};
  // Little-endian words: 1920 is 0x0780, giving 80 07, and 540 is 0x021C, giving 1C 02.
  EXPECT_EQ(BytesOf(format), (std::vector<BYTE>{0x80, 0x07, 0x1C, 0x02, 0x15, 0x01, 0x30, 0x00}));
}

TEST(BoardProperties, SetGuidsAndIds) {
  EXPECT_EQ(com::GuidToString(KSPROPSETID_CaptureBoard), "{FDF9B861-C2B6-4014-A676-F01AB361BE32}");
  EXPECT_EQ(com::GuidToString(KSPROPSETID_CodecBoard), "{3FEBD34C-DEA4-4792-A60B-28F98DD939BD}");
  EXPECT_EQ(com::GuidToString(KSPROPSETID_RenderBoard), "{27E576FA-29A9-43C2-9563-ABEF38D7BFF9}");
  EXPECT_EQ(KSPROPERTY_BOARD_RAWFRAMEFORMAT, 5u);
  EXPECT_EQ(KSPROPERTY_BOARD_RESERVED, 8u);
}

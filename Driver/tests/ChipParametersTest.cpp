// Parameter programming on the simulated board's chips: each group in the chip's byte order and verified,
// the handshake, the live and the after-boot forms, the combined-image record and the decoder records.

#include "Driver/Board/ChipParameters.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Driver/Board/BoardBringUp.h"
#include "Driver/Logic/ModeWord.h"
#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"

namespace tressil {
namespace {

class Owner : public ChipParameterOwner {
 public:
  tCaptureBoardParms* CaptureParameters() override { return &capture; }
  tCodecBoardParms* CodecParameters() override { return &codec; }
  ULONG* HostParameterBlock() override { return host; }
  tRenderBoardParms* RenderParameters() override { return &render; }
  tCaptureBoardParms capture{};
  tCodecBoardParms codec{};
  ULONG host[kHostBlockWords] = {};
  tRenderBoardParms render{};
};

class Programming : public ::testing::Test {
 protected:
  void SetUp() override {
    simulated_ = std::make_unique<testing::SimulatedBoard>(
        board::BoardConfig::ForVariant(board::BoardVariant::TwoChipSd));
    ASSERT_EQ(BoardBringUp::Start(simulated_->Window1(), parameters_, control_, chips_, videoPath_, hdModule_,
                                  state_),
              STATUS_SUCCESS);
    owner_.capture.encoder[0] = DefaultEncoderParms();
    owner_.capture.encoder[1] = DefaultEncoderParms();
  }
  // Gives chip 0 the function and the owner without running any firmware.
  void Own(ULONG function) {
    chips_[0].SetBootMode(CodecChip::kCommandStart, MakeModeWord(15, function, 0), &owner_, 0, false);
    chips_[0].SetBootMode(CodecChip::kCommandHalt, 0, nullptr, 0, true);
  }
  std::vector<ULONG> Words(ULONG address, ULONG n) {
    std::vector<ULONG> words(n);
    chips_[0].ReadMemory(address, words.data(), n);
    return words;
  }
  void PutRecord(const tZtcKelEncoderType2Parms& record) {
    ULONG words[60];
    ChipRecordForm::EncoderToChip(reinterpret_cast<const BYTE*>(&record), words);
    ASSERT_TRUE(chips_[0].WriteMemoryVerified(ChipParameters::kEncoderRecordAddress, words, 60));
  }

  DriverParameters parameters_;
  std::unique_ptr<testing::SimulatedBoard> simulated_;
  BoardControl control_;
  CodecChip chips_[2];
  VideoPath videoPath_{parameters_};
  HdModule hdModule_;
  eBoardState state_ = kBoardStateNone;
  Owner owner_;
};

TEST(ChipRecordForm, FieldsGoBigEndianByWidthAndComeBack) {
  tZtcKelEncoderType2Parms record = DefaultEncoderParms();
  record.videoMode = 1;
  record.precision = 2;
  record.transformLevels = 3;
  record.chromaLumaMode = 4;
  record.rateWord = 0x02123456;
  record.stepSizes[0] = 0xABCD;
  record.stepSizes[1] = 0x1234;
  record.loadStepSizes = 0x11;
  record.visualWeightingMode = 0x22;
  record.stepSizes[18] = 0x5566;
  record.multiLayerRates[15] = 0x01020304;
  ULONG words[60];
  ChipRecordForm::EncoderToChip(reinterpret_cast<const BYTE*>(&record), words);
  EXPECT_EQ(words[0], 0x01020304u);
  EXPECT_EQ(words[2], 0x02123456u);
  EXPECT_EQ(words[4], 0xABCD1234u);
  EXPECT_EQ(words[13], 0x55661122u);  // the handshake word: step size 18, load step sizes, weighting mode
  EXPECT_EQ(words[59], 0x01020304u);
  tZtcKelEncoderType2Parms back{};
  ChipRecordForm::EncoderFromChip(words, reinterpret_cast<BYTE*>(&back));
  EXPECT_EQ(std::memcmp(&back, &record, sizeof(record)), 0);
}

TEST(ChipRecordForm, CombinedRecordFromTheEncoderRecord) {
  tZtcKelEncoderType2Parms record = DefaultEncoderParms();
  record.videoMode = 3;
  record.precision = 1;
  record.rateWord = 0x01ABCDEF;  // rate mode 1: the first layer value is the rate target
  record.progressionOrder = 4;
  record.codeStreamFormat = 0x3A;  // format 2, suppress header, EPH, SOP
  const ChipRecordForm::CombinedBytes combined = ChipRecordForm::BuildCombined(record);
  ULONG words[121];
  ChipRecordForm::CombinedToChip(combined.data(), words);
  EXPECT_EQ(words[0] & 0xFF, 0x81u);
  EXPECT_EQ(words[1], 0x80000000u | 0x00010000u | 0x10000000u);
  EXPECT_EQ(words[80], 0x00ABCDEFu);  // bytes 320-323: the 24-bit rate target
  EXPECT_EQ(words[79], 0x01010001u);  // rate mode 1, 1, then 1 for rate modes 0-2
  EXPECT_EQ(words[120] >> 16, 0x2000u | 0x1000u | 0x0200u | 0x0100u | 0x40u | 0x2u);
}

TEST_F(Programming, AfterBootWritesEveryGroupInChipOrderAndSetsTheHandshakeBits) {
  Own(kFunctionCaptureNtsc);
  owner_.capture.encoder[0].rateWord = 0x01001000;
  owner_.capture.encoder[0].stepSizes[0] = 0x0102;
  owner_.capture.encoder[0].yWeights[0] = 0x0304;
  owner_.capture.encoder[0].multiLayerRates[0] = 0x0A0B0C0D;
  ASSERT_TRUE(ChipParameters(chips_[0]).Program(false));
  const std::vector<ULONG> words = Words(ChipParameters::kEncoderRecordAddress, 60);
  EXPECT_EQ(words[2], 0x01001000u);
  EXPECT_EQ(words[4] >> 16, 0x0102u);
  EXPECT_EQ(words[14] >> 16, 0x0304u);
  EXPECT_EQ(words[44], 0x0A0B0C0Du);
  // Bit 1 was set after the steps; the weights group rewrote byte 55 and set bit 0.
  EXPECT_EQ(words[13] & 0x1u, 0x1u);
}

TEST_F(Programming, LiveFormLeavesBootOnlyFieldsAndHonoursTheHandshake) {
  Own(kFunctionCaptureNtsc);
  tZtcKelEncoderType2Parms chip = owner_.capture.encoder[0];
  chip.loadStepSizes |= 1;  // handshake bit 8: the firmware is not ready for new step sizes
  PutRecord(chip);
  owner_.capture.encoder[0] = chip;
  // Identical: nothing to write, true even though the handshake is busy.
  EXPECT_TRUE(ChipParameters(chips_[0]).Program(true));
  // A video mode change is boot-only: not written live.
  owner_.capture.encoder[0].videoMode = VIDEOMODE_PAL;
  EXPECT_TRUE(ChipParameters(chips_[0]).Program(true));
  EXPECT_EQ(Words(ChipParameters::kEncoderRecordAddress, 1)[0] >> 24, VIDEOMODE_NTSC);
  // The rate target alone goes to its word.
  owner_.capture.encoder[0].rateWord = (chip.rateWord & 0xFF000000) | 0x00777777;
  EXPECT_TRUE(ChipParameters(chips_[0]).Program(true));
  EXPECT_EQ(Words(ChipParameters::kRateWordAddress, 1)[0] & 0xFFFFFF, 0x777777u);
  // Changed step sizes with bit 8 set: false, and nothing of the group is written.
  owner_.capture.encoder[0].stepSizes[3] = 0x4444;
  EXPECT_FALSE(ChipParameters(chips_[0]).Program(true));
  EXPECT_NE(Words(ChipParameters::kEncoderRecordAddress + 20, 1)[0] >> 16, 0x4444u);
  // After the next boot the video mode goes in.
  owner_.capture.encoder[0].stepSizes[3] = chip.stepSizes[3];
  EXPECT_TRUE(ChipParameters(chips_[0]).Program(false));
  EXPECT_EQ(Words(ChipParameters::kEncoderRecordAddress, 1)[0] >> 24, VIDEOMODE_PAL);
}

TEST_F(Programming, CombinedFirmwareTakesTheConvertedRecordOnlyAfterBoot) {
  testing::WriteFirmwareFile("encType2.vrd", testing::CombinedEncoderImage());
  ASSERT_TRUE(chips_[0].LoadFirmware(u"\\SystemRoot\\system32\\nrw\\Virelda\\ESW\\encType2.vrd"));
  Own(kFunctionCaptureNtsc);
  const std::vector<ULONG> before = Words(ChipParameters::kCombinedRecordAddress, 121);
  owner_.capture.encoder[0].videoMode = VIDEOMODE_1080I_CHROMA;
  EXPECT_TRUE(ChipParameters(chips_[0]).Program(true));
  EXPECT_EQ(Words(ChipParameters::kCombinedRecordAddress, 121), before);
  EXPECT_TRUE(ChipParameters(chips_[0]).Program(false));
  const std::vector<ULONG> after = Words(ChipParameters::kCombinedRecordAddress, 121);
  EXPECT_EQ(after[0] & 0xFF, 0x81u);
  EXPECT_EQ(after[100], before[100]);                    // outside the mask: the chip's own value
  EXPECT_EQ(after[120] & 0xFFFF, before[120] & 0xFFFF);  // the two pad bytes keep the chip's value
}

TEST_F(Programming, DecoderRecordsAndTheHostBlock) {
  // Codec decode on chip 0: output select 5 is stored back as 2, the record goes big-endian, the host block
  // as it is.
  Own(kFunctionDecodeSd);
  const BYTE decoder[12] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 1};
  std::memcpy(&owner_.codec.decoder, decoder, 12);
  for (ULONG i = 0; i < ChipParameterOwner::kHostBlockWords; ++i) owner_.host[i] = 0x00010000u * (i + 1);
  ASSERT_TRUE(ChipParameters(chips_[0]).Program(false));
  EXPECT_EQ(owner_.codec.decoder.outputSelect, 2);
  EXPECT_EQ(Words(ChipParameters::kDecoderRecordAddress, 3),
            (std::vector<ULONG>{0x00010203, 0x02060708, 0x090A0B01}));
  ULONG host[ChipParameterOwner::kHostBlockWords] = {};
  ChipParameters(chips_[0]).ReadHostBlock(host);
  EXPECT_EQ(std::memcmp(host, owner_.host, sizeof(host)), 0);
  // Render on chip 0 takes its own record; no owner: false.
  Own(kFunctionRenderNtsc);
  owner_.render.decoder[0].videoMode = 1;
  owner_.render.decoder[0].fixed3 = 3;
  ASSERT_TRUE(ChipParameters(chips_[0]).Program(true));
  EXPECT_EQ(Words(ChipParameters::kDecoderRecordAddress, 1)[0], 0x01000003u);
  chips_[0].SetBootMode(CodecChip::kCommandHalt, 0, nullptr, 0, false);
  EXPECT_FALSE(ChipParameters(chips_[0]).Program(true));
}

}  // namespace
}  // namespace tressil

// The codec chips on the simulated board: internal memory access, port slots, firmware selection and loading
// of both image kinds, and the boot within 150 ms.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "Driver/Board/BoardBringUp.h"
#include "Driver/Board/ChipBootProtocol.h"
#include "Driver/Logic/ModeWord.h"
#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"

namespace tressil {
namespace {

using board::BoardConfig;
using board::BoardVariant;

class ChipOnBoard : public ::testing::Test {
 protected:
  void Start(const BoardConfig& config = BoardConfig::ForVariant(BoardVariant::TwoChipSd)) {
    simulated_ = std::make_unique<testing::SimulatedBoard>(config);
    ASSERT_EQ(BoardBringUp::Start(simulated_->Window1(), parameters_, control_, chips_, videoPath_, hdModule_,
                                  state_),
              STATUS_SUCCESS);
    watcher_ = std::make_unique<testing::BootWatcher>(chips_);
  }
  void TearDown() override { watcher_.reset(); }

  // Claims the function and boots the chip the claim names first.
  NTSTATUS Configure(ULONG function, int* chipOut = nullptr) {
    const LONG word = videoPath_.Claim(function);
    if (word < 0) return word;
    lastWord_ = static_cast<ULONG>(word);
    const int chip = ChipNamed(static_cast<ULONG>(word), 0) ? 0 : 1;
    if (chipOut != nullptr) *chipOut = chip;
    return ChipBootProtocol::Configure(
        chips_[chip], videoPath_, firmware_, static_cast<ULONG>(word), &owner_, watcher_->ReadyEvent(chip),
        [this](const std::function<void()>& change) { watcher_->Synchronized(change); });
  }

  DriverParameters parameters_;
  std::unique_ptr<testing::SimulatedBoard> simulated_;
  BoardControl control_;
  CodecChip chips_[2];
  VideoPath videoPath_{parameters_};
  HdModule hdModule_;
  FirmwareSelector firmware_;
  eBoardState state_ = kBoardStateNone;
  std::unique_ptr<testing::BootWatcher> watcher_;
  int owner_ = 0;
  ULONG lastWord_ = 0;
};

bool EndsWith(const std::u16string& text, const std::u16string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(ChipOnBoard, MemoryOutsideTheRangesReadsAllOnesAndWritesAreVerified) {
  Start();
  CodecChip& chip = chips_[1];
  ULONG words[3] = {};
  chip.ReadMemory(0x00300000, words, 3);
  EXPECT_EQ(words[0], 0xFFFFFFFFu);
  EXPECT_EQ(words[2], 0xFFFFFFFFu);
  const ULONG pattern[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
  ASSERT_TRUE(chip.WriteMemoryVerified(0x00100000, pattern, 4));
  ULONG back[4] = {};
  chip.ReadMemory(0x00100000, back, 4);
  EXPECT_EQ(std::vector<ULONG>(back, back + 4), std::vector<ULONG>(pattern, pattern + 4));
  // A window that runs from the end of the first range into the gap: readable words, then all ones.
  ULONG edge[2] = {};
  chip.ReadMemory(0x00007FFC, edge, 2);
  EXPECT_EQ(edge[1], 0xFFFFFFFFu);
  // Read-only and unmapped addresses take no write.
  EXPECT_FALSE(chip.WriteWord(0x00010000, 1));
  EXPECT_FALSE(chip.WriteWord(0x00300000, 1));
  EXPECT_FALSE(chip.WriteMemoryVerified(0x00010000, pattern, 1));
}

TEST_F(ChipOnBoard, PortSlotsAndIndexesBeyondThemAreRefused) {
  Start();
  CodecChip& chip = chips_[1];
  // No function: no port in any direction.
  EXPECT_EQ(chip.AcquireDmaPort(kDirectionBoardToHost), STATUS_UNSUCCESSFUL);
  ULONG words[4] = {};
  EXPECT_FALSE(chip.ReadFifo(2, words, 1));
  EXPECT_FALSE(chip.ReadFifo(-1, words, 1));
  ULONG n = 4;
  EXPECT_FALSE(chip.ReadFifoAvailable(7, words, n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(chip.WriteFifo(2, words, 1));
  chip.ReleaseDmaPort(2);
  chip.ReleaseDmaPort(-5);
  chip.OpenPortSlot(3);
  chip.ClosePortSlot(9);
  EXPECT_EQ(chip.PortOfSlot(2), -1);
}

TEST_F(ChipOnBoard, PortSlotsOfARunningFunction) {
  Start();
  testing::WriteFirmwareFile("encType2.kel", testing::RawEncoderImage());
  int chip = -1;
  ASSERT_EQ(Configure(kFunctionEncodeRaw, &chip), STATUS_SUCCESS);
  CodecChip& codec = chips_[chip];
  // Encoding on the codec: pixels go in on port 0, the code-stream comes out on port 1.
  const LONG in = codec.AcquireDmaPort(kDirectionHostToBoard);
  ASSERT_GE(in, 0);
  EXPECT_EQ(codec.PortOfSlot(in), 0);
  const LONG out = codec.AcquireDmaPort(kDirectionBoardToHost);
  ASSERT_GE(out, 0);
  EXPECT_NE(out, in);
  EXPECT_EQ(codec.PortOfSlot(out), 1);
  // Both slots held: the next request gives up after its 10 ms.
  EXPECT_EQ(codec.AcquireDmaPort(kDirectionBoardToHost), STATUS_UNSUCCESSFUL);
  codec.OpenPortSlot(out);
  ULONG control = 0;
  codec.ReadMemory(CodecChip::kSlotControl[out], &control, 1);
  EXPECT_EQ(control, 0x40030000u);
  codec.ClosePortSlot(out);
  codec.ReadMemory(CodecChip::kSlotControl[out], &control, 1);
  EXPECT_EQ(control & 0x1FFFF, 0u);
  codec.ReleaseDmaPort(out);
  EXPECT_EQ(codec.PortOfSlot(out), -1);
  EXPECT_EQ(codec.AcquireDmaPort(kDirectionBoardToHost), out);
  // The raw frame size goes into the host parameter block.
  codec.SetRawFrameSize(720, 243, 0x15);
  ULONG block[5] = {};
  codec.ReadMemory(CodecChip::kHostBlock, block, 5);
  EXPECT_EQ(block[0], 0x00150000u);
  EXPECT_EQ(block[3], 720u << 16);
  EXPECT_EQ(block[4], 243u << 16);
}

// One board's selector serves both chips: a worker's restart reads the encoder path while the other pin's
// configuration chooses it again. With only the combined image installed the reader sees that path whole,
// never a passing ".kel" nor a torn one.
TEST(FirmwareSelectorUse, ARestartReadsTheEncoderPathWhileAConfigurationChoosesIt) {
  testing::WriteFirmwareFile("encType2.vrd", testing::CombinedEncoderImage());
  FirmwareSelector firmware;
  std::atomic<bool> done{false};
  std::thread chooser([&] {
    std::u16string path;
    for (int n = 0; n < 300; ++n) firmware.PathForConfiguration(kFunctionCaptureNtsc, path);
    done = true;
  });
  int wrong = 0;
  while (!done) {
    std::u16string path;
    ASSERT_TRUE(firmware.PathForRestart(kFunctionCaptureNtsc, path));
    if (!EndsWith(path, u"\\ESW\\encType2.vrd")) ++wrong;
  }
  chooser.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(ChipOnBoard, AVrdPathAlwaysTakesTheCombinedLoader) {
  Start();
  // A raw image under the combined name: its first words are read as section headers and load nothing.
  testing::WriteFirmwareFile("encType2.vrd", testing::RawEncoderImage());
  EXPECT_FALSE(chips_[0].LoadFirmware(FirmwareSelector::kEncoderPath));
  EXPECT_EQ(chips_[0].FirmwareKind(), eFirmwareKind::kCombined);
}

TEST_F(ChipOnBoard, EncoderRawImageIsPreferredAndBootsInTime) {
  Start();
  testing::WriteFirmwareFile("encType2.kel", testing::RawEncoderImage());
  testing::WriteFirmwareFile("encType2.vrd", testing::CombinedEncoderImage());
  int chip = -1;
  EXPECT_EQ(Configure(kFunctionCaptureNtsc, &chip), STATUS_SUCCESS);
  EXPECT_TRUE(EndsWith(firmware_.EncoderPath(), u"encType2.kel"));
  EXPECT_EQ(chips_[chip].FirmwareKind(), eFirmwareKind::kRaw);
  EXPECT_EQ(chips_[chip].Owner(), &owner_);
  // The image's first words are in the chip.
  const std::vector<std::uint8_t> image = testing::RawEncoderImage();
  ULONG first = 0;
  chips_[chip].ReadMemory(0x00050000, &first, 1);
  EXPECT_EQ(first, FirmwareImage::ReadBigEndian32(image.data()));
}

TEST_F(ChipOnBoard, CombinedImageIsLoadedWhenTheRawOneIsMissing) {
  Start();
  testing::WriteFirmwareFile("encType2.vrd", testing::CombinedEncoderImage());
  int chip = -1;
  EXPECT_EQ(Configure(kFunctionEncodeRaw, &chip), STATUS_SUCCESS);
  EXPECT_TRUE(EndsWith(firmware_.EncoderPath(), u"encType2.vrd"));
  EXPECT_EQ(chips_[chip].FirmwareKind(), eFirmwareKind::kCombined);
  // A restart reloads the path as chosen.
  EXPECT_EQ(ChipBootProtocol::Restart(
                chips_[chip], firmware_, watcher_->ReadyEvent(chip),
                [this](const std::function<void()>& change) { watcher_->Synchronized(change); }),
            STATUS_SUCCESS);
  EXPECT_EQ(chips_[chip].FirmwareKind(), eFirmwareKind::kCombined);
}

TEST_F(ChipOnBoard, DecoderImageServesTheRenderFunctions) {
  Start();
  testing::WriteFirmwareFile("decType2.kel", testing::RawDecoderImage());
  int chip = -1;
  EXPECT_EQ(Configure(kFunctionRenderPal, &chip), STATUS_SUCCESS);
  EXPECT_EQ(chip, 1);
  EXPECT_EQ(chips_[1].ModeWord(), MakeModeWord(2, 0, kFunctionRenderPal));
}

TEST_F(ChipOnBoard, MissingOrWrongFirmwareFailsTheConfiguration) {
  Start();
  // Neither encoder file: the ".kel" path stays chosen and its load fails.
  EXPECT_EQ(Configure(kFunctionCaptureNtsc), STATUS_UNSUCCESSFUL);
  EXPECT_TRUE(EndsWith(firmware_.EncoderPath(), u"encType2.kel"));
  videoPath_.Release(lastWord_);
  // Decoder firmware where the encoder belongs: the chip reports the other code and the boot times out.
  testing::WriteFirmwareFile("encType2.kel", testing::RawDecoderImage());
  EXPECT_EQ(Configure(kFunctionEncodeRaw), STATUS_UNSUCCESSFUL);
}

// An image that is not whole (cut to its first 16 bytes, or to half) loads but does not start the chip: the
// configuration fails and the event log names the firmware file; a missing file is logged as not loaded.
TEST_F(ChipOnBoard, AFirmwareImageThatIsNotWholeFailsTheConfigurationNamingTheFile) {
  Start();
  const std::vector<std::uint8_t> whole = testing::RawEncoderImage();
  for (std::size_t size : {std::size_t{16}, whole.size() / 2}) {
    SCOPED_TRACE(size);
    testing::WriteFirmwareFile("encType2.kel", {whole.begin(), whole.begin() + static_cast<long>(size)});
    EXPECT_EQ(Configure(kFunctionCaptureNtsc), STATUS_UNSUCCESSFUL);
    videoPath_.Release(lastWord_);
    const auto records = ztc::kernel::ErrorLogRecords();
    ASSERT_FALSE(records.empty());
    ASSERT_EQ(records.back().strings.size(), 2u);
    EXPECT_EQ(records.back().strings[0], "Chip 0 did not start with its firmware file");
    EXPECT_EQ(records.back().strings[1], "\\SystemRoot\\system32\\nrw\\Virelda\\ESW\\encType2.kel");
    EXPECT_EQ(records.back().finalStatus, STATUS_UNSUCCESSFUL);
  }
  std::filesystem::remove(testing::FirmwareFolder() / "encType2.kel");
  EXPECT_EQ(Configure(kFunctionCaptureNtsc), STATUS_UNSUCCESSFUL);
  ASSERT_FALSE(ztc::kernel::ErrorLogRecords().empty());
  EXPECT_EQ(ztc::kernel::ErrorLogRecords().back().strings[0],
            "Chip 0: its firmware file could not be loaded");
}

TEST_F(ChipOnBoard, AChipThatBootsLateOrNotAtAllFailsTheConfiguration) {
  BoardConfig late = BoardConfig::ForVariant(BoardVariant::OneChipSd);
  late.chips[1].faults.lateBoot = true;
  Start(late);
  testing::WriteFirmwareFile("decType2.kel", testing::RawDecoderImage());
  EXPECT_EQ(Configure(kFunctionRenderNtsc), STATUS_UNSUCCESSFUL);
}

TEST_F(ChipOnBoard, VideoPathFailureEndsTheConfigurationBeforeTheChipIsTouched) {
  Start();
  testing::WriteFirmwareFile("encType2.kel", testing::RawEncoderImage());
  parameters_.Set(kVideoInMode, 4);
  EXPECT_EQ(Configure(kFunctionCaptureNtsc), static_cast<NTSTATUS>(0xC00000C2));
}

TEST_F(ChipOnBoard, OversizedRawImageIsNotLoaded) {
  Start();
  std::vector<std::uint8_t> image = testing::RawEncoderImage();
  image.resize(32769, 0xAA);
  testing::WriteFirmwareFile("encType2.kel", image);
  ULONG before = 0;
  chips_[1].ReadMemory(0x00050000, &before, 1);
  EXPECT_FALSE(chips_[1].LoadFirmware(firmware_.EncoderPath().substr(0, firmware_.EncoderPath().size() - 4) +
                                      u".kel"));
  ULONG after = 0;
  chips_[1].ReadMemory(0x00050000, &after, 1);
  EXPECT_EQ(after, before);
  // An empty image loads and writes no word; one of 32768 bytes loads whole.
  testing::WriteFirmwareFile("encType2.kel", {});
  EXPECT_TRUE(chips_[1].LoadFirmware(firmware_.EncoderPath().substr(0, firmware_.EncoderPath().size() - 4) +
                                     u".kel"));
  chips_[1].ReadMemory(0x00050000, &after, 1);
  EXPECT_EQ(after, before);
  image.resize(32768);
  testing::WriteFirmwareFile("encType2.kel", image);
  EXPECT_TRUE(chips_[1].LoadFirmware(firmware_.EncoderPath().substr(0, firmware_.EncoderPath().size() - 4) +
                                     u".kel"));
}

TEST_F(ChipOnBoard, MalformedCombinedImageWritesNothing) {
  Start();
  std::vector<std::uint8_t> image = testing::CombinedEncoderImage();
  // Section 2 claims more bytes than the file holds.
  const size_t length1 = FirmwareImage::ReadBigEndian32(image.data() + 8 + 12);
  const size_t section2 = 8 + 16 + length1;
  image[section2 + 12] = 0x7F;
  testing::WriteFirmwareFile("encType2.vrd", image);
  ULONG before = 0;
  chips_[0].ReadMemory(0x00050000, &before, 1);
  EXPECT_FALSE(chips_[0].LoadFirmware(FirmwareSelector::kEncoderPath));
  ULONG after = 0;
  chips_[0].ReadMemory(0x00050000, &after, 1);
  EXPECT_EQ(after, before);
  // A file larger than the buffer is refused whole as well.
  image = testing::CombinedEncoderImage();
  image.resize(65793, 0);
  testing::WriteFirmwareFile("encType2.vrd", image);
  EXPECT_FALSE(chips_[0].LoadFirmware(FirmwareSelector::kEncoderPath));
}

}  // namespace
}  // namespace tressil

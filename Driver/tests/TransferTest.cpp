// The transfer engine on the simulated board, through the class driver with a test plug-in whose capture pin
// turns frames into transfer requests: field headers kept or dropped, field marks, time stamps, the two-chip
// sample, a stalled DMA and a chip that does not boot.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Driver/Device/BoardDevice.h"
#include "Driver/Logic/ModeWord.h"
#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Driver/tests/TransferTestDriver.h"
#include "Include/DataRanges.h"
#include "Platform/Board/BoardRegistry.h"
#include "Platform/Board/Chip/CodecChip.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Kernel/Dma.h"
#include "Platform/Kernel/Pool.h"
#include "Platform/Machine/SystemBoot.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace tressil {
namespace {

using board::BoardConfig;
using board::BoardVariant;

constexpr ULONG kFrameBytes = 0x1FFFF0;

KS_DATAFORMAT_VIDEOINFOHEADER2 NtscFieldFormat() {
  return FormatOfRange(MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed));
}

ULONG Be32(const std::vector<UCHAR>& bytes, size_t at) {
  return static_cast<ULONG>(bytes[at]) << 24 | static_cast<ULONG>(bytes[at + 1]) << 16 |
         static_cast<ULONG>(bytes[at + 2]) << 8 | bytes[at + 3];
}

class Transfer : public ::testing::Test {
 protected:
  static constexpr const char* kDriverImage = "libtressil_transfer_test_driver.so";

  void Boot(const BoardConfig& config, ULONG function, bool keepHeader) {
    setenv("ZTC_TEST_FUNCTION", std::to_string(function).c_str(), 1);
    setenv("ZTC_TEST_KEEP_HEADER", keepHeader ? "1" : "0", 1);
    testing::WriteRawFirmware();
    testing::BootOnBoards({config}, kDriverImage);
    ASSERT_EQ(ztc::ks::EnumerateFilters().size(), 3u);
    ASSERT_EQ(ztc::ks::BootStatus(), STATUS_SUCCESS);
    void* module = dlopen((ztc::testing::BinaryDir() / kDriverImage).c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto reportOf =
        reinterpret_cast<testing::tTransferTestReport* (*)()>(dlsym(module, "TransferTestReport"));
    ASSERT_NE(reportOf, nullptr);
    report_ = reportOf();
    dlclose(module);
    ASSERT_NE(report_->device, nullptr);
    ASSERT_EQ(ztc::ks::OpenFilter(0, 0, &filter_), STATUS_SUCCESS);
    const KS_DATAFORMAT_VIDEOINFOHEADER2 format = NtscFieldFormat();
    ASSERT_EQ(ztc::ks::CreatePin(filter_, 0, &format.DataFormat, &pin_), STATUS_SUCCESS);
  }
  // A render pin on the render filter beside the capture pin.
  void OpenRender() {
    ASSERT_EQ(ztc::ks::OpenFilter(0, 1, &renderFilter_), STATUS_SUCCESS);
    const KS_DATAFORMAT_VIDEOINFOHEADER2 format = NtscFieldFormat();
    ASSERT_EQ(ztc::ks::CreatePin(renderFilter_, 0, &format.DataFormat, &renderPin_), STATUS_SUCCESS);
    ASSERT_EQ(ztc::ks::SetPinState(renderPin_, KSSTATE_RUN), STATUS_SUCCESS);
  }
  // Captures one field on the capture pin, stops it and opens a render pin to send the field to.
  void CaptureFieldThenOpenRender(std::vector<UCHAR>& field) {
    Boot(BoardConfig::ForVariant(BoardVariant::TwoChipSd), kFunctionCaptureNtsc, true);
    ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_RUN), STATUS_SUCCESS);
    ztc::ks::FrameInfo info;
    // A field that a loaded host did not code in time comes back empty: take the first that came.
    for (int n = 0; n < 10 && field.size() <= 16; ++n) ASSERT_EQ(Collect(field, info), STATUS_SUCCESS);
    ASSERT_GT(field.size(), 16u);
    ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_STOP), STATUS_SUCCESS);
    OpenRender();
  }
  // Submits one sample to the render pin and waits until the driver has given it back.
  void Render(const std::vector<UCHAR>& sample) {
    ztc::ks::FrameInfo info;
    info.dataUsed = static_cast<ULONG>(sample.size());
    ASSERT_EQ(ztc::ks::SubmitFrame(renderPin_, sample.data(), info.dataUsed, info), STATUS_SUCCESS);
    for (int n = 0; n < 300 && ztc::ks::PendingFrames(renderPin_) != 0; ++n) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(ztc::ks::PendingFrames(renderPin_), 0u);
  }
  void TearDown() override {
    if (renderPin_ != 0) ztc::ks::CloseHandle(renderPin_);
    if (renderFilter_ != 0) ztc::ks::CloseHandle(renderFilter_);
    if (pin_ != 0) ztc::ks::CloseHandle(pin_);
    if (filter_ != 0) ztc::ks::CloseHandle(filter_);
    ztc::ks::ShutdownDevices();
  }
  NTSTATUS Collect(std::vector<UCHAR>& data, ztc::ks::FrameInfo& info, ULONG timeoutMs = 3000) {
    data.assign(kFrameBytes, 0);
    const NTSTATUS status = ztc::ks::CollectFrame(pin_, data.data(), kFrameBytes, &info, timeoutMs);
    data.resize(status == STATUS_SUCCESS ? info.dataUsed : 0);
    return status;
  }
  board::EvaluationBoard& Board() { return *board::LiveBoard(0); }

  testing::tTransferTestReport* report_ = nullptr;
  ztc::ks::KsHandle filter_ = 0;
  ztc::ks::KsHandle pin_ = 0;
  ztc::ks::KsHandle renderFilter_ = 0;
  ztc::ks::KsHandle renderPin_ = 0;
};

struct tCaptureCase {
  int chip;  // the chip the capture claims: chip 1 once chip 0 is taken
  bool keepHeader;
};

class CaptureOnEachChip : public Transfer, public ::testing::WithParamInterface<tCaptureCase> {};

TEST_P(CaptureOnEachChip, FieldsArriveMarkedAndTimeStampedWithTheHeaderAsTheFlagSays) {
  const tCaptureCase c = GetParam();
  Boot(BoardConfig::ForVariant(BoardVariant::TwoChipSd), kFunctionCaptureNtsc, c.keepHeader);
  if (c.chip == 1) {
    ASSERT_GE(report_->device->ClaimFunction(kFunctionCaptureNtsc), 0);
  }
  ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_RUN), STATUS_SUCCESS);
  EXPECT_TRUE(report_->device->BootProgrammingSucceeded(c.chip));
  for (ULONG q = 0; q < TransferEngine::kQueueCount; ++q) {
    // Each worker raises its own priority when it first runs, which a loaded host may delay.
    for (int n = 0; n < 300 && report_->device->Engine().WorkerPriority(q) != TransferEngine::kWorkerPriority;
         ++n) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(report_->device->Engine().WorkerPriority(q), TransferEngine::kWorkerPriority);
  }
  LONGLONG previous = -1;
  for (int n = 0; n < 4; ++n) {
    std::vector<UCHAR> data;
    ztc::ks::FrameInfo info;
    ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
    ASSERT_GT(data.size(), 16u);
    EXPECT_TRUE(info.typeSpecificFlags == 1 || info.typeSpecificFlags == 2);
    EXPECT_EQ(info.optionsFlags & 0x111u, 0x111u);
    EXPECT_EQ(info.duration, testing::kTestFrameTime);
    EXPECT_EQ(info.presentationTime % testing::kTestFrameTime, 0);
    EXPECT_GT(info.presentationTime, previous);
    previous = info.presentationTime;
    if (c.keepHeader) {
      // The NRW Header leads: FF FF FF F0/F1, and its payload count is the rest of the sample.
      EXPECT_EQ(Be32(data, 0), info.typeSpecificFlags == 1 ? 0xFFFFFFF0u : 0xFFFFFFF1u);
      EXPECT_EQ(16 + 4ull * Be32(data, 12), data.size());
    } else {
      // The code-stream starts at once (SOC marker).
      EXPECT_EQ(data[0], 0xFF);
      EXPECT_EQ(data[1], 0x4F);
    }
  }
  EXPECT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_PAUSE), STATUS_SUCCESS);
  EXPECT_EQ(report_->drainStatus, STATUS_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Chips, CaptureOnEachChip,
                         ::testing::Values(tCaptureCase{0, true}, tCaptureCase{0, false},
                                           tCaptureCase{1, true}, tCaptureCase{1, false}));

// Presentation times count the chip's samples from its claim: a new claim starts again at 0.
TEST_F(Transfer, PresentationTimesStartAtZeroAfterEachClaim) {
  Boot(BoardConfig::ForVariant(BoardVariant::TwoChipSd), kFunctionCaptureNtsc, true);
  for (int claim = 0; claim < 2; ++claim) {
    SCOPED_TRACE(claim);
    ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_RUN), STATUS_SUCCESS);
    for (LONGLONG n = 0; n < 3; ++n) {
      std::vector<UCHAR> data;
      ztc::ks::FrameInfo info;
      ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
      EXPECT_EQ(info.presentationTime, n * testing::kTestFrameTime);
    }
    ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_STOP), STATUS_SUCCESS);
    // Frames that completed while the pin stopped are not the next claim's.
    std::vector<UCHAR> data;
    ztc::ks::FrameInfo info;
    while (Collect(data, info, 50) == STATUS_SUCCESS) {
    }
  }
}

// A closed queue refuses new requests (the pin deletes their clones) but serves those already queued; once
// it opens again the capture goes on.
TEST_F(Transfer, AClosedQueueRefusesNewRequestsAndServesTheQueuedOnes) {
  Boot(BoardConfig::ForVariant(BoardVariant::TwoChipSd), kFunctionCaptureNtsc, true);
  ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_RUN), STATUS_SUCCESS);
  std::vector<UCHAR> data;
  ztc::ks::FrameInfo info;
  ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
  ASSERT_EQ(report_->refused.load(), 0u);
  report_->device->DisableQueue(report_->modeWord);
  // Each collected frame goes back to the pin, which asks for a request again.
  for (int n = 0; n < 20 && report_->refused.load() == 0; ++n) Collect(data, info, 300);
  EXPECT_GT(report_->refused.load(), 0u);
  report_->device->EnableQueue(report_->modeWord);
  const ULONG refused = report_->refused.load();
  bool captured = false;
  for (int n = 0; n < 20 && !captured; ++n) {
    captured = Collect(data, info, 300) == STATUS_SUCCESS && data.size() > 16;
  }
  EXPECT_TRUE(captured);
  EXPECT_EQ(report_->refused.load(), refused);
}

// The service routine's decoding of the bridge's interrupt control word: a source counts only with the PCI
// interrupt enable, its own enable and its active bit.
TEST(InterruptControl, EachSourceNeedsThePciEnableItsEnableAndItsActiveBit) {
  struct tCase {
    ULONG control;
    bool channel0, channel1, local;
  };
  const tCase cases[] = {
      {0x00000000, false, false, false}, {0x00240100, true, false, false},
      {0x00480100, false, true, false},  {0x00008900, false, false, true},
      {0x006C8900, true, true, true},    {0x006C8800, false, false, false},
      {0x00200100, false, false, false}, {0x00040100, false, false, false},
      {0x00000900, false, false, false}, {0x00400100 | 0x40000, false, false, false},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.control);
    EXPECT_EQ(BridgeDma::IsChannelInterrupt(c.control, 0), c.channel0);
    EXPECT_EQ(BridgeDma::IsChannelInterrupt(c.control, 1), c.channel1);
    EXPECT_EQ(BridgeDma::IsLocalInterrupt(c.control), c.local);
  }
}

// Every DMA done and chip interrupt of a capture is taken and cleared by the service routine (the done bits
// through DMACSR, the chips' boot interrupts masked): once the pin has paused, the board's interrupt line is
// quiet and both channels are free again.
TEST_F(Transfer, TheServiceRoutineClearsEveryInterruptOfACapture) {
  Boot(BoardConfig::ForVariant(BoardVariant::TwoChipSd), kFunctionCaptureNtsc, true);
  ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_RUN), STATUS_SUCCESS);
  const std::uint64_t before = Board().CompletedChains(0) + Board().CompletedChains(1);
  for (int n = 0; n < 4; ++n) {
    std::vector<UCHAR> data;
    ztc::ks::FrameInfo info;
    ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
  }
  ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_PAUSE), STATUS_SUCCESS);
  EXPECT_GE(Board().CompletedChains(0) + Board().CompletedChains(1), before + 4);
  for (int n = 0; n < 100 && Board().InterruptAsserted(); ++n)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(Board().InterruptAsserted());
  for (ULONG c = 0; c < BridgeDma::kChannels; ++c)
    EXPECT_FALSE(report_->device->Engine().Dma().IsChannelBusy(c));
}

TEST_F(Transfer, TwoChipCaptureDeliversChromaThenLumaInOneSample) {
  Boot(BoardConfig::ForVariant(BoardVariant::HdModule), kFunctionCapture1080, false);
  ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_RUN), STATUS_SUCCESS);
  std::vector<UCHAR> data;
  ztc::ks::FrameInfo info;
  // The first pictures may be coded before the chips took their records; look at the third. A field the
  // loaded machine could not code in time comes back empty (a timed-out transfer): look past those.
  for (int n = 0; n < 3; ++n) ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
  for (int spare = 0; data.empty() && spare < 10; ++spare) ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
  ASSERT_GT(data.size(), 32u);
  // Both headers stay whatever the flag says: chip 0's chroma segment, then chip 1's luma segment.
  EXPECT_TRUE(Be32(data, 0) == 0xFFFFFFF0u || Be32(data, 0) == 0xFFFFFFF1u);
  const size_t second = 16 + 4ull * Be32(data, 12);
  ASSERT_LT(second + 16, data.size());
  EXPECT_TRUE(Be32(data, second) == 0xFFFFFFF0u || Be32(data, second) == 0xFFFFFFF1u);
  EXPECT_EQ(second + 16 + 4ull * Be32(data, second + 12), data.size());
  EXPECT_EQ(data[9], VIDEOMODE_1080I_CHROMA);
  EXPECT_EQ(data[second + 9], VIDEOMODE_1080I_LUMA);
  EXPECT_EQ(info.typeSpecificFlags, Be32(data, second) == 0xFFFFFFF0u ? 1u : 2u);  // chip 1's header decides
  EXPECT_EQ(info.duration, testing::kTestFrameTime);
}

// Chip 0 of a two-chip capture boots again on its own, so that it starts over behind chip 1: its headers
// no longer name chip 1's field. No sample pairs two fields; the capture boots both chips again, in step,
// and delivers whole fields.
TEST_F(Transfer, TwoChipCaptureOutOfStepIsNotPairedAndRecovers) {
  Boot(BoardConfig::ForVariant(BoardVariant::HdModule), kFunctionCapture1080, false);
  ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_RUN), STATUS_SUCCESS);
  std::vector<UCHAR> data;
  ztc::ks::FrameInfo info;
  for (int n = 0; n < 3; ++n) ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
  const ULONG modeWord = report_->device->Chip(0).ModeWord();
  ASSERT_EQ(ChipCount(modeWord), 2u);
  NTSTATUS restarted = STATUS_PENDING;
  std::thread([&] { restarted = report_->device->RestartChips(SetFunctionOfChip(modeWord, 1, 0)); }).join();
  ASSERT_EQ(restarted, STATUS_SUCCESS);
  int good = 0;
  for (int n = 0; n < 60 && good < 10; ++n) {
    ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
    if (data.empty()) continue;
    ++good;
    ASSERT_GT(data.size(), 32u);
    const size_t luma = 16 + 4ull * Be32(data, 12);
    ASSERT_LE(luma + 16, data.size());
    EXPECT_EQ(Be32(data, 0), Be32(data, luma)) << "sample " << n;
    EXPECT_EQ(Be32(data, 4), Be32(data, luma + 4)) << "sample " << n;
  }
  EXPECT_EQ(good, 10);
}

TEST_F(Transfer, AStalledTransferTimesOutIsAbortedAndTheNextRequestSucceeds) {
  Boot(BoardConfig::ForVariant(BoardVariant::TwoChipSd), kFunctionCaptureNtsc, true);
  Board().SetDmaStall(0, true);
  Board().SetDmaStall(1, true);
  ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_RUN), STATUS_SUCCESS);
  std::vector<UCHAR> data;
  ztc::ks::FrameInfo info;
  ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
  // The failed sample: no data, no duration, still time-stamped.
  EXPECT_EQ(info.dataUsed, 0u);
  EXPECT_EQ(info.duration, 0);
  EXPECT_EQ(info.presentationTime, 0);
  // The aborted channel was released and serves the next request.
  Board().SetDmaStall(0, false);
  Board().SetDmaStall(1, false);
  bool delivered = false;
  for (int n = 0; n < 8 && !delivered; ++n) {
    ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
    delivered = info.dataUsed > 16;
  }
  EXPECT_TRUE(delivered);
}

// A frame that never completes holds the drain at run to pause: after its bound the state change fails
// with an error (not a success code that would step the pin with its queue open), and the pin runs on.
TEST_F(Transfer, ADrainThatTimesOutFailsTheStepToPauseWithAnError) {
  setenv("ZTC_TEST_HOLD_CLONE", "1", 1);
  Boot(BoardConfig::ForVariant(BoardVariant::TwoChipSd), kFunctionCaptureNtsc, true);
  ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_RUN), STATUS_SUCCESS);
  std::vector<UCHAR> data;
  ztc::ks::FrameInfo info;
  ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
  unsetenv("ZTC_TEST_HOLD_CLONE");
  EXPECT_NE(ztc::ks::SetPinState(pin_, KSSTATE_PAUSE), STATUS_SUCCESS);
  EXPECT_TRUE(NT_ERROR(report_->drainStatus)) << std::hex << report_->drainStatus;
  // Still running: its queue takes requests and frames come.
  ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
  EXPECT_GT(info.dataUsed, 16u);
  EXPECT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_PAUSE), STATUS_SUCCESS);
}

// The after-boot programming reads the owner's block under the owner's lock: while a property Set holds it,
// a chip's boot does not complete (the restart's wait for the ready chip runs out); once it is free, the
// boot completes.
TEST_F(Transfer, AfterBootProgrammingWaitsForTheOwnersParameterLock) {
  Boot(BoardConfig::ForVariant(BoardVariant::TwoChipSd), kFunctionCaptureNtsc, true);
  ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_PAUSE), STATUS_SUCCESS);
  CodecChip& chip = report_->device->Chip(0);
  auto* owner = static_cast<ChipParameterOwner*>(chip.Owner());
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(owner->ParameterLock(), nullptr);
  const ULONG modeWord = chip.ModeWord();
  ASSERT_TRUE(ChipNamed(modeWord, 0));
  const auto restart = [this, modeWord] {
    NTSTATUS status = STATUS_PENDING;
    std::thread([&] { status = report_->device->RestartChips(modeWord); }).join();
    return status;
  };
  owner->ParameterLock()->Lock();
  const NTSTATUS held = restart();
  owner->ParameterLock()->Unlock();
  EXPECT_EQ(held, STATUS_UNSUCCESSFUL);
  EXPECT_EQ(restart(), STATUS_SUCCESS);
  EXPECT_TRUE(report_->device->BootProgrammingSucceeded(0));
}

// A one-chip capture whose chip stops coding (no field header comes): that request fails, the chip boots
// again before the next one and the capture goes on, the queue open all the while.
TEST_F(Transfer, AOneChipCaptureWhoseHeaderDoesNotComeBootsTheChipAgainAndCapturesOn) {
  Boot(BoardConfig::ForVariant(BoardVariant::TwoChipSd), kFunctionCaptureNtsc, true);
  ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_RUN), STATUS_SUCCESS);
  std::vector<UCHAR> data;
  ztc::ks::FrameInfo info;
  ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
  ASSERT_GT(info.dataUsed, 16u);
  CodecChip& chip = report_->device->Chip(0);
  ASSERT_TRUE(ChipNamed(chip.ModeWord(), 0));
  chip.SetBootMode(CodecChip::kCommandHalt, 0, nullptr, 0, true);
  // Patience for a loaded host.
  constexpr ULONG kPatience = 20000;
  bool failed = false;
  for (int n = 0; n < 8 && !failed; ++n) {
    ASSERT_EQ(Collect(data, info, kPatience), STATUS_SUCCESS);
    failed = info.dataUsed == 0;
  }
  ASSERT_TRUE(failed);
  int good = 0;
  for (int n = 0; n < 10 && good < 3; ++n) {
    ASSERT_EQ(Collect(data, info, kPatience), STATUS_SUCCESS);
    if (info.dataUsed > 16) ++good;
  }
  EXPECT_EQ(good, 3);
  EXPECT_EQ(report_->refused.load(), 0u);
}

// Boot code 0xFF10 completes a boot whatever firmware the chip runs: the device's deferred call programs
// the chip and signals it ready, for the encoder (capture) and the decoder (render) alike.
TEST_F(Transfer, BootCode0xFF10CompletesEitherFirmwaresBoot) {
  BoardConfig config = BoardConfig::ForVariant(BoardVariant::TwoChipSd);
  for (auto& chip : config.chips) chip.faults.anyCode = true;
  Boot(config, kFunctionCaptureNtsc, true);
  ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_PAUSE), STATUS_SUCCESS);
  EXPECT_TRUE(report_->device->BootProgrammingSucceeded(0));
  EXPECT_EQ(report_->device->Chip(0).SoftwareInterruptCode() & 0xFFFF, kBootCodeAny);
  ASSERT_EQ(ztc::ks::OpenFilter(0, 1, &renderFilter_), STATUS_SUCCESS);
  const KS_DATAFORMAT_VIDEOINFOHEADER2 format = NtscFieldFormat();
  ASSERT_EQ(ztc::ks::CreatePin(renderFilter_, 0, &format.DataFormat, &renderPin_), STATUS_SUCCESS);
  EXPECT_EQ(ztc::ks::SetPinState(renderPin_, KSSTATE_PAUSE), STATUS_SUCCESS);
  EXPECT_TRUE(report_->device->BootProgrammingSucceeded(1));
}

// A camera that gives the chip nothing to code: no picture, so no field header ever comes.
class DarkSource final : public board::IVideoSource {
 public:
  board::VideoStandard Standard() const override { return board::VideoStandard::Ntsc; }
  std::chrono::steady_clock::time_point Epoch() const override { return epoch_; }
  void Picture(std::uint64_t, board::VideoPicture& out) const override { out = board::VideoPicture{}; }

 private:
  std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
};

TEST_F(Transfer, AFieldHeaderThatNeverComesFailsTheRequestAfterItsSearchTime) {
  Boot(BoardConfig::ForVariant(BoardVariant::TwoChipSd), kFunctionCaptureNtsc, true);
  Board().SetVideoSource(board::EvaluationBoard::VideoInput::Sd, std::make_shared<DarkSource>());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_RUN), STATUS_SUCCESS);
  std::vector<UCHAR> data;
  ztc::ks::FrameInfo info;
  ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(info.dataUsed, 0u);
  // 12000 empty polls of 25 us, in time.
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(3));
}

TEST_F(Transfer, AChipThatDoesNotBootFailsThePinsStateChange) {
  BoardConfig config = BoardConfig::ForVariant(BoardVariant::TwoChipSd);
  config.chips[0].faults.noBoot = true;
  Boot(config, kFunctionCaptureNtsc, true);
  EXPECT_NE(ztc::ks::SetPinState(pin_, KSSTATE_PAUSE), STATUS_SUCCESS);
  EXPECT_EQ(report_->lastStateStatus, STATUS_UNSUCCESSFUL);
}

TEST(BoardDeviceStart, ABoardWithoutChipRevisionsFailsAndLeavesNothingBehind) {
  BoardConfig config = BoardConfig::ForVariant(BoardVariant::TwoChipSd);
  config.chips[0].faults.noRevision = true;
  config.chips[1].faults.noRevision = true;
  ztc::ks::BootConfiguration configuration = ztc::machine::SystemBootConfiguration();
  configuration.devices = [config] {
    return std::vector<std::shared_ptr<hw::IPciDevice>>{
        std::make_shared<board::EvaluationBoard>(config, board::DefaultChipFactory())};
  };
  ztc::ks::SetBootConfiguration(configuration);
  EXPECT_TRUE(ztc::ks::EnumerateFilters().empty());
  EXPECT_EQ(ztc::ks::BootStatus(), STATUS_UNSUCCESSFUL);
  // No descriptor buffer, no status ring and no interrupt stays.
  EXPECT_EQ(ztc::kernel::OutstandingCommonBuffers(), 0u);
  EXPECT_EQ(ztc::kernel::OutstandingPoolBlocks(ztc::kernel::PoolTag("VRD1")), 0u);
  EXPECT_FALSE(board::LiveBoard(0) != nullptr && board::LiveBoard(0)->InterruptAsserted());
  ztc::ks::ShutdownDevices();
}

TEST_F(Transfer, AChipWhoseParametersDoNotGoInIsNotSignalledReady) {
  setenv("ZTC_TEST_NO_PARAMETERS", "1", 1);
  Boot(BoardConfig::ForVariant(BoardVariant::TwoChipSd), kFunctionCaptureNtsc, true);
  EXPECT_NE(ztc::ks::SetPinState(pin_, KSSTATE_PAUSE), STATUS_SUCCESS);
  EXPECT_EQ(report_->lastStateStatus, STATUS_UNSUCCESSFUL);
  EXPECT_FALSE(report_->device->BootProgrammingSucceeded(0));
  unsetenv("ZTC_TEST_NO_PARAMETERS");
}

TEST_F(Transfer, ADecodeOutputSizeBeyondTheFrameIsRefusedWithoutATransfer) {
  // Standard-definition decode on the capture pin's frames: the size comes from user mode.
  for (const char* bytes : {"4194304", "100"}) {
    setenv("ZTC_TEST_OUTPUT_BYTES", bytes, 1);
    Boot(BoardConfig::ForVariant(BoardVariant::TwoChipSd), kFunctionDecodeSd, false);
    ASSERT_EQ(ztc::ks::SetPinState(pin_, KSSTATE_RUN), STATUS_SUCCESS);
    std::vector<UCHAR> data;
    ztc::ks::FrameInfo info;
    ASSERT_EQ(Collect(data, info), STATUS_SUCCESS);
    EXPECT_EQ(info.dataUsed, 0u) << bytes;
    EXPECT_EQ(Board().CompletedChains(0) + Board().CompletedChains(1), 0u) << bytes;
    TearDown();
    pin_ = filter_ = 0;
  }
  unsetenv("ZTC_TEST_OUTPUT_BYTES");
}

TEST_F(Transfer, RenderSamplesGoByDmaAndAStalledOneRestartsTheChip) {
  std::vector<UCHAR> field;
  CaptureFieldThenOpenRender(field);
  if (HasFatalFailure()) return;
  board::CodecChip* renderChip = board::AsCodecChip(Board().Chip(1));
  ASSERT_NE(renderChip, nullptr);

  const auto chains = [this] { return Board().CompletedChains(0) + Board().CompletedChains(1); };
  // A headed field goes whole by DMA.
  std::uint64_t before = chains();
  Render(field);
  EXPECT_EQ(chains(), before + 1);
  // Samples shorter than a header are refused before any transfer.
  before = chains();
  Render(std::vector<UCHAR>(10, 0xFF));
  EXPECT_EQ(chains(), before);
  // A stalled transfer ends at its time-out and the chip is booted again; the next sample goes through.
  const std::uint64_t boots = renderChip->Statistics().boots;
  Board().SetDmaStall(0, true);
  Board().SetDmaStall(1, true);
  Render(field);
  EXPECT_EQ(renderChip->Statistics().boots, boots + 1);
  Board().SetDmaStall(0, false);
  Board().SetDmaStall(1, false);
  before = chains();
  Render(field);
  EXPECT_EQ(chains(), before + 1);
}

// The last request that a closed queue's worker takes carries the end-of-stream flag; one served while the
// queue was open does not.
TEST_F(Transfer, TheLastRequestServedAfterTheQueueClosedIsMarkedEndOfStream) {
  std::vector<UCHAR> field;
  CaptureFieldThenOpenRender(field);
  if (HasFatalFailure()) return;
  // The first sample stalls in its transfer while the second waits in the queue; the queue then closes.
  Board().SetDmaStall(0, true);
  Board().SetDmaStall(1, true);
  ztc::ks::FrameInfo sample;
  sample.dataUsed = static_cast<ULONG>(field.size());
  for (int n = 0; n < 2; ++n) {
    ASSERT_EQ(ztc::ks::SubmitFrame(renderPin_, field.data(), sample.dataUsed, sample), STATUS_SUCCESS);
  }
  for (int n = 0; n < 300 && report_->renderRequests.load() < 2; ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(report_->renderRequests.load(), 2u);
  report_->device->DisableQueue(report_->modeWord);
  Board().SetDmaStall(0, false);
  Board().SetDmaStall(1, false);
  for (int n = 0; n < 300 && ztc::ks::PendingFrames(renderPin_) != 0; ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(ztc::ks::PendingFrames(renderPin_), 0u);
  constexpr ULONG kEndOfStreamFlag = 0x200;
  EXPECT_EQ(report_->renderHeaders[0]->OptionsFlags & kEndOfStreamFlag, 0u);
  EXPECT_EQ(report_->renderHeaders[1]->OptionsFlags & kEndOfStreamFlag, kEndOfStreamFlag);
}

}  // namespace
}  // namespace tressil

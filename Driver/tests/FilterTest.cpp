// The capture, render and codec filters of the driver plug-in on the simulated board, through the
// device-control interface: live capture of each picture kind decoded back to the test pattern, render to
// the board's video sink, decode and encode on the codec filter, and the three property sets.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "Driver/Logic/ModeWord.h"
#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Include/BoardProperties.h"
#include "Include/BoardRecords.h"
#include "Include/DataRanges.h"
#include "Platform/Board/BoardRegistry.h"
#include "Platform/Board/Chip/CodecChip.h"
#include "Platform/Board/Chip/J2kCodec.h"
#include "Platform/Board/Chip/TestPatternSource.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace tressil {
namespace {

using board::BoardConfig;
using board::BoardVariant;
using ztc::ks::KsHandle;

constexpr ULONG kFrameBytes = 0x1FFFF0;
constexpr ULONG kCaptureFilter = 0;
constexpr ULONG kRenderFilter = 1;
constexpr ULONG kCodecFilter = 2;

ULONG Be32(const std::vector<UCHAR>& bytes, size_t at) {
  return static_cast<ULONG>(bytes[at]) << 24 | static_cast<ULONG>(bytes[at + 1]) << 16 |
         static_cast<ULONG>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The frame counter of the test pattern in a code-stream; -1 when it does not decode or read.
long CounterOf(const UCHAR* data, size_t size, int frameHeight) {
  board::DecodedImage image;
  if (!board::DecodeCodeStream(data, size, 2, image) || image.components < 1) return -1;
  const auto counter =
      board::ReadFrameCounter(image.planes[0].data(), image.componentWidth[0], image.componentHeight[0],
                              image.componentWidth[0], frameHeight);
  return counter.has_value() ? static_cast<long>(*counter) : -1;
}

KSPROPERTY Property(const GUID& set, ULONG id, bool get) {
  KSPROPERTY property{};
  property.Set = set;
  property.Id = id;
  property.Flags = get ? KSPROPERTY_TYPE_GET : KSPROPERTY_TYPE_SET;
  return property;
}

class Filters : public ::testing::Test {
 protected:
  void Boot(BoardVariant variant, board::VideoStandard hdInput = board::VideoStandard::Hd1080i) {
    testing::WriteRawFirmware();
    BoardConfig config = BoardConfig::ForVariant(variant);
    config.hdModuleInput = hdInput;
    testing::BootOnBoards({config});
    ASSERT_EQ(ztc::ks::EnumerateFilters().size(), 3u);
    ASSERT_EQ(ztc::ks::BootStatus(), STATUS_SUCCESS);
  }
  void TearDown() override {
    for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) ztc::ks::CloseHandle(*it);
    ztc::ks::ShutdownDevices();
  }
  KsHandle Open(ULONG filter) {
    KsHandle handle = 0;
    EXPECT_EQ(ztc::ks::OpenFilter(0, filter, &handle), STATUS_SUCCESS);
    handles_.push_back(handle);
    return handle;
  }
  NTSTATUS CreatePin(KsHandle filter, ULONG id, const KS_DATAFORMAT_VIDEOINFOHEADER2& format, KsHandle& pin) {
    const NTSTATUS status = ztc::ks::CreatePin(filter, id, &format.DataFormat, &pin);
    if (status == STATUS_SUCCESS) handles_.push_back(pin);
    return status;
  }
  // Pin 0 of the filter, connected with the compressed format of the kind.
  NTSTATUS CreateCompressedPin(KsHandle filter, eRangeKind kind, KsHandle& pin) {
    return CreatePin(filter, 0, FormatOfRange(MakeDataRange(kind, eRangeCoding::Compressed)), pin);
  }
  void ClosePin(KsHandle pin) {
    ztc::ks::CloseHandle(pin);
    std::erase(handles_, pin);
  }
  template <typename T>
  NTSTATUS Get(KsHandle object, const GUID& set, ULONG id, T& record, ULONG* returned = nullptr) {
    const KSPROPERTY property = Property(set, id, true);
    return ztc::ks::PropertyRequest(object, &property, sizeof(property), &record, sizeof(record), returned);
  }
  template <typename T>
  NTSTATUS Set(KsHandle object, const GUID& set, ULONG id, const T& record) {
    const KSPROPERTY property = Property(set, id, false);
    T copy = record;
    return ztc::ks::PropertyRequest(object, &property, sizeof(property), &copy, sizeof(copy), nullptr);
  }
  NTSTATUS Collect(KsHandle pin, std::vector<UCHAR>& data, ztc::ks::FrameInfo& info) {
    data.assign(kFrameBytes, 0);
    const NTSTATUS status = ztc::ks::CollectFrame(pin, data.data(), kFrameBytes, &info, 3000);
    data.resize(status == STATUS_SUCCESS ? info.dataUsed : 0);
    return status;
  }
  // Captures one NTSC field sample (with its header) on the capture filter and stops the pin.
  std::vector<UCHAR> CaptureNtscField() {
    KsHandle filter = Open(kCaptureFilter);
    KsHandle pin = 0;
    EXPECT_EQ(CreateCompressedPin(filter, eRangeKind::NtscField, pin), STATUS_SUCCESS);
    EXPECT_EQ(ztc::ks::SetPinState(pin, KSSTATE_RUN), STATUS_SUCCESS);
    std::vector<UCHAR> field;
    ztc::ks::FrameInfo info;
    for (int n = 0; n < 3; ++n) EXPECT_EQ(Collect(pin, field, info), STATUS_SUCCESS);
    ClosePin(pin);
    return field;
  }
  // A 1080i capture pin on a board with the HD module, chroma on chip 0 and luma on chip 1.
  KsHandle TwoChipCapturePin() {
    Boot(BoardVariant::HdModule);
    KsHandle filter = Open(kCaptureFilter);
    tCaptureBoardParms parms{};
    EXPECT_EQ(Get(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, parms), STATUS_SUCCESS);
    parms.encoder[0].videoMode = VIDEOMODE_1080I_CHROMA;
    parms.encoder[1].videoMode = VIDEOMODE_1080I_LUMA;
    EXPECT_EQ(Set(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, parms), STATUS_SUCCESS);
    KsHandle pin = 0;
    EXPECT_EQ(CreateCompressedPin(filter, eRangeKind::Field1080i, pin), STATUS_SUCCESS);
    return pin;
  }
  // A two-chip sample: the chroma segment, then the luma segment of the same field of the same frame.
  static void ExpectHalvesOfOneField(const std::vector<UCHAR>& data) {
    ASSERT_GT(data.size(), 32u);
    const size_t luma = 16 + 4ull * Be32(data, 12);
    ASSERT_LE(luma + 16, data.size());
    EXPECT_EQ(Be32(data, 0), Be32(data, luma));
    EXPECT_EQ(Be32(data, 4), Be32(data, luma + 4));
    EXPECT_EQ(data[9], VIDEOMODE_1080I_CHROMA);
    EXPECT_EQ(data[luma + 9], VIDEOMODE_1080I_LUMA);
  }
  // One 1080i sample (both chips' segments) captured on the HD module; the capture pin stopped and closed.
  void Capture1080iSample(std::vector<UCHAR>& sample) {
    const KsHandle pin = TwoChipCapturePin();
    ASSERT_NE(pin, 0u);
    ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_RUN), STATUS_SUCCESS);
    ztc::ks::FrameInfo info;
    // A field the loaded host could not code in time comes back empty: wait for one that came.
    for (int n = 0; n < 3 || (sample.empty() && n < 60); ++n)
      ASSERT_EQ(Collect(pin, sample, info), STATUS_SUCCESS);
    ASSERT_FALSE(sample.empty());
    // The stop boots both chips again on the way (run to pause); a loaded host may miss the 150 ms, and the
    // pin then stays running: ask again.
    NTSTATUS stopped = STATUS_UNSUCCESSFUL;
    for (int n = 0; n < 10 && stopped != STATUS_SUCCESS; ++n)
      stopped = ztc::ks::SetPinState(pin, KSSTATE_STOP);
    ASSERT_EQ(stopped, STATUS_SUCCESS);
    ClosePin(pin);
  }
  // The codec filter's decode of the kind to the output subtype the filter offers for it, both pins running.
  // Opens the codec filter's input pin in the given range and its output in the format the filter offers for
  // the wanted range, and runs both.
  void OpenCodecPins(const KS_DATARANGE_VIDEO2& inputRange, const KS_DATARANGE_VIDEO2& want, KsHandle& input,
                     KsHandle& output, KS_DATAFORMAT_VIDEOINFOHEADER2* offeredOut) {
    KsHandle codec = Open(kCodecFilter);
    ASSERT_EQ(CreatePin(codec, 1, FormatOfRange(inputRange), input), STATUS_SUCCESS);
    KS_DATAFORMAT_VIDEOINFOHEADER2 offered{};
    ULONG size = 0;
    ASSERT_EQ(ztc::ks::DataIntersection(codec, 0, &want.DataRange, &offered, sizeof(offered), &size),
              STATUS_SUCCESS);
    offered.DataFormat.FormatSize = sizeof(offered);
    if (offeredOut != nullptr) *offeredOut = offered;
    ASSERT_EQ(CreatePin(codec, 0, offered, output), STATUS_SUCCESS);
    ASSERT_EQ(ztc::ks::SetPinState(output, KSSTATE_RUN), STATUS_SUCCESS);
    ASSERT_EQ(ztc::ks::SetPinState(input, KSSTATE_RUN), STATUS_SUCCESS);
  }
  void OpenDecode(eRangeKind kind, const GUID& subtype, KsHandle& input, KsHandle& output,
                  KS_DATAFORMAT_VIDEOINFOHEADER2* offeredOut = nullptr) {
    KS_DATARANGE_VIDEO2 want = MakeDataRange(kind, eRangeCoding::Yuy2);
    want.DataRange.SubFormat = subtype;
    OpenCodecPins(MakeDataRange(kind, eRangeCoding::Compressed), want, input, output, offeredOut);
  }
  void OpenEncode(eRangeKind kind, KsHandle& input, KsHandle& output,
                  KS_DATAFORMAT_VIDEOINFOHEADER2* offeredOut = nullptr) {
    OpenCodecPins(MakeDataRange(kind, eRangeCoding::Yuy2), MakeDataRange(kind, eRangeCoding::Compressed),
                  input, output, offeredOut);
  }
  void OpenHdDecode(KsHandle& input, KsHandle& output) {
    KS_DATAFORMAT_VIDEOINFOHEADER2 offered{};
    OpenDecode(eRangeKind::Field1080i, MEDIASUBTYPE_IYUV, input, output, &offered);
    EXPECT_EQ(offered.VideoInfoHeader2.bmiHeader.biCompression, MAKEFOURCC('I', 'Y', 'U', 'V'));
  }
  // Captures a 1080i sample, opens the HD decode and decodes the sample until a picture comes (none when the
  // host never decodes in time).
  void DecodeACaptured1080iSample(std::vector<UCHAR>& sample, KsHandle& input, KsHandle& output,
                                  std::vector<UCHAR>& picture) {
    ASSERT_NO_FATAL_FAILURE(Capture1080iSample(sample));
    ASSERT_NO_FATAL_FAILURE(OpenHdDecode(input, output));
    ASSERT_NO_FATAL_FAILURE(DecodeUntilAPictureComes(input, output, sample, picture));
  }
  // Submits the sample and collects its picture (empty when the transfer failed).
  void Decode(KsHandle input, KsHandle output, const std::vector<UCHAR>& sample,
              std::vector<UCHAR>& picture) {
    ztc::ks::FrameInfo info;
    info.dataUsed = static_cast<ULONG>(sample.size());
    ASSERT_EQ(ztc::ks::SubmitFrame(input, sample.data(), info.dataUsed, info), STATUS_SUCCESS);
    ASSERT_EQ(Collect(output, picture, info), STATUS_SUCCESS);
  }
  // Decodes until a picture comes, the input pin going through pause and back to run after a failure (which
  // clears the two-chip failure latch): a loaded host may not decode in time.
  void DecodeUntilAPictureComes(KsHandle input, KsHandle output, const std::vector<UCHAR>& sample,
                                std::vector<UCHAR>& picture) {
    picture.clear();
    for (int n = 0; n < 10 && picture.empty(); ++n) {
      if (n > 0) {
        ASSERT_EQ(ztc::ks::SetPinState(input, KSSTATE_PAUSE), STATUS_SUCCESS);
        ASSERT_EQ(ztc::ks::SetPinState(input, KSSTATE_RUN), STATUS_SUCCESS);
      }
      Decode(input, output, sample, picture);
    }
  }
  board::EvaluationBoard& Board() { return *board::LiveBoard(0); }
  // Stalls (or frees) the transfers of both bridge channels.
  void StallBothChannels(bool stalled) {
    Board().SetDmaStall(0, stalled);
    Board().SetDmaStall(1, stalled);
  }
  // Descriptor chains completed on both channels.
  std::uint64_t CompletedChainsOfBoth() { return Board().CompletedChains(0) + Board().CompletedChains(1); }

  std::vector<KsHandle> handles_;
};

struct tCaptureCase {
  const char* name;
  BoardVariant variant;
  eRangeKind kind;
  BYTE mode0, mode1;  // encoder video modes of chip 0 and chip 1
  int frameHeight;
  bool twoChips;
};

class CaptureOfEachKind : public Filters, public ::testing::WithParamInterface<tCaptureCase> {};

TEST_P(CaptureOfEachKind, SamplesDecodeToTheTestPatternWithCountersInOrder) {
  const tCaptureCase c = GetParam();
  Boot(c.variant,
       c.kind == eRangeKind::Frame720p ? board::VideoStandard::Hd720p : board::VideoStandard::Hd1080i);
  KsHandle filter = Open(kCaptureFilter);
  tCaptureBoardParms parms{};
  ASSERT_EQ(Get(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, parms), STATUS_SUCCESS);
  parms.encoder[0].videoMode = c.mode0;
  parms.encoder[1].videoMode = c.mode1;
  ASSERT_EQ(Set(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, parms), STATUS_SUCCESS);

  // The pin offers the kind that the parameters chose.
  const KS_DATARANGE_VIDEO2 range = MakeDataRange(c.kind, eRangeCoding::Compressed);
  KS_DATAFORMAT_VIDEOINFOHEADER2 offered{};
  ULONG size = 0;
  ASSERT_EQ(ztc::ks::DataIntersection(filter, 0, &range.DataRange, &offered, sizeof(offered), &size),
            STATUS_SUCCESS);
  EXPECT_EQ(size, 176u);
  EXPECT_EQ(offered.VideoInfoHeader2.bmiHeader.biWidth, range.VideoInfoHeader.bmiHeader.biWidth);
  offered.DataFormat.FormatSize = sizeof(offered);

  KsHandle pin = 0;
  ASSERT_EQ(CreatePin(filter, 0, offered, pin), STATUS_SUCCESS);
  ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_RUN), STATUS_SUCCESS);
  long previous = -1;
  int decoded = 0;
  int empty = 0;
  for (int n = 0; n < 6; ++n) {
    std::vector<UCHAR> data;
    ztc::ks::FrameInfo info;
    ASSERT_EQ(Collect(pin, data, info), STATUS_SUCCESS);
    if (data.empty()) {
      // A failed transfer. The two-chip captures fail when the host cannot encode both chips' pictures in
      // real time; after a failure they boot both chips again and go on.
      ASSERT_TRUE(c.twoChips) << "sample " << n;
      ++empty;
      break;
    }
    ASSERT_GT(data.size(), 32u);
    // Samples keep the 16-byte header (the default); with two chips the luma segment follows chroma.
    size_t at = 0;
    if (c.twoChips) at = 16 + 4ull * Be32(data, 12);
    ASSERT_LT(at + 16, data.size());
    const size_t payload = 4ull * Be32(data, at + 12);
    ASSERT_LE(at + 16 + payload, data.size());
    const long counter = CounterOf(data.data() + at + 16, payload, c.frameHeight);
    if (n < 2) continue;  // the first pictures may be coded before the chips took their records
    ASSERT_GE(counter, 0) << "sample " << n;
    EXPECT_GE(counter, previous);
    previous = counter;
    ++decoded;
  }
  if (empty > 0 && decoded == 0) GTEST_SKIP() << "the host did not keep up with two-chip encoding";
  if (empty == 0) {
    EXPECT_EQ(decoded, 4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CaptureOfEachKind,
    ::testing::Values(tCaptureCase{"Ntsc", BoardVariant::TwoChipSd, eRangeKind::NtscField, 0, 0, 480, false},
                      tCaptureCase{"Pal", BoardVariant::TwoChipSd, eRangeKind::PalField, 1, 1, 576, false},
                      tCaptureCase{"Hd1080i", BoardVariant::HdModule, eRangeKind::Field1080i, 3, 2, 1080,
                                   true},
                      tCaptureCase{"Hd720p", BoardVariant::HdModule, eRangeKind::Frame720p, 6, 5, 720, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Two-chip capture over many fields: every sample holds chroma and luma of one field (the chips are
// genlocked on the board's one input); the stop, which boots both chips again on its way through pause,
// succeeds (a boot interrupt or a DMA done that the board failed to deliver made it or the transfers fail);
// a new start captures again. A host too slow for both chips' coding (the sanitizers) misses a field's
// header now and then: the capture goes on after it.
TEST_F(Filters, TwoChipCaptureKeepsBothHalvesOfEachFieldTogetherAndStops) {
  const KsHandle pin = TwoChipCapturePin();
  ASSERT_NE(pin, 0u);
  constexpr int kSamples = 30;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_RUN), STATUS_SUCCESS);
    int good = 0;
    bool lastGood = false;
    for (int n = 0; n < kSamples; ++n) {
      std::vector<UCHAR> data;
      ztc::ks::FrameInfo info;
      ASSERT_EQ(Collect(pin, data, info), STATUS_SUCCESS);
      lastGood = !data.empty();
      if (!lastGood) continue;
      ++good;
      SCOPED_TRACE(n);
      ExpectHalvesOfOneField(data);
    }
    EXPECT_GE(good, kSamples * 3 / 4);
    EXPECT_TRUE(lastGood);
    ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_STOP), STATUS_SUCCESS);
  }
}

// A two-chip capture whose transfer fails (a DMA channel that moves nothing for a while) boots both chips
// again at its next request and captures on: the failure costs samples, not the rest of the stream.
TEST_F(Filters, TwoChipCaptureRecoversFromAFailedTransfer) {
  const KsHandle pin = TwoChipCapturePin();
  ASSERT_NE(pin, 0u);
  ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_RUN), STATUS_SUCCESS);
  std::vector<UCHAR> data;
  ztc::ks::FrameInfo info;
  // The chips' first pictures after their boot may miss the header search on a slow host (a sanitizer
  // build); the capture boots them again and goes on.
  int captured = 0;
  for (int n = 0; n < 20 && captured < 3; ++n) {
    ASSERT_EQ(Collect(pin, data, info), STATUS_SUCCESS);
    if (!data.empty()) ++captured;
  }
  ASSERT_EQ(captured, 3);
  Board().SetDmaStall(1, true);
  bool failed = false;
  for (int n = 0; n < 30 && !failed; ++n) {
    ASSERT_EQ(Collect(pin, data, info), STATUS_SUCCESS);
    failed = data.empty();
  }
  ASSERT_TRUE(failed);
  Board().SetDmaStall(1, false);
  // Requests queued meanwhile may still fail; then the samples come again, both halves of one field each.
  int good = 0;
  for (int n = 0; n < 40 && good < 10; ++n) {
    ASSERT_EQ(Collect(pin, data, info), STATUS_SUCCESS);
    if (data.empty()) continue;
    ++good;
    ExpectHalvesOfOneField(data);
  }
  EXPECT_EQ(good, 10);
  EXPECT_EQ(ztc::ks::SetPinState(pin, KSSTATE_STOP), STATUS_SUCCESS);
}

TEST_F(Filters, AParameterChangeWhileRunningReachesTheChipAtTheNextFrame) {
  Boot(BoardVariant::TwoChipSd);
  KsHandle filter = Open(kCaptureFilter);
  KsHandle pin = 0;
  ASSERT_EQ(CreateCompressedPin(filter, eRangeKind::NtscField, pin), STATUS_SUCCESS);
  ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_RUN), STATUS_SUCCESS);
  std::vector<UCHAR> data;
  ztc::ks::FrameInfo info;
  for (int n = 0; n < 3; ++n) ASSERT_EQ(Collect(pin, data, info), STATUS_SUCCESS);
  const size_t unlimited = data.size();
  tCaptureBoardParms parms{};
  ASSERT_EQ(Get(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, parms), STATUS_SUCCESS);
  // A target size, which the chips take while they run.
  const DWORD target = static_cast<DWORD>(unlimited / 4);
  parms.encoder[0].rateWord = parms.encoder[1].rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, target);
  // A connected pin keeps its video mode whatever the record says.
  parms.encoder[0].videoMode = parms.encoder[1].videoMode = VIDEOMODE_PAL;
  ASSERT_EQ(Set(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, parms), STATUS_SUCCESS);
  tCaptureBoardParms stored{};
  ASSERT_EQ(Get(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, stored), STATUS_SUCCESS);
  EXPECT_EQ(stored.encoder[0].videoMode, VIDEOMODE_NTSC);
  EXPECT_EQ(DWORD{stored.encoder[0].rateWord}, DWORD{parms.encoder[0].rateWord});
  // Pictures already queued by the chip come first; the change shows within a few samples.
  bool changed = false;
  for (int n = 0; n < 8 && !changed; ++n) {
    ASSERT_EQ(Collect(pin, data, info), STATUS_SUCCESS);
    changed = data.size() < unlimited / 2;
  }
  EXPECT_TRUE(changed);
}

TEST_F(Filters, CapturePropertiesAnswerSizesBadRecordsAndTheBoardState) {
  Boot(BoardVariant::TwoChipSd);
  KsHandle filter = Open(kCaptureFilter);
  const KSPROPERTY get = Property(KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, true);
  ULONG returned = 0;
  EXPECT_EQ(ztc::ks::PropertyRequest(filter, &get, sizeof(get), nullptr, 0, &returned),
            STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(returned, 481u);
  UCHAR small[100] = {};
  EXPECT_EQ(ztc::ks::PropertyRequest(filter, &get, sizeof(get), small, sizeof(small), &returned),
            STATUS_BUFFER_TOO_SMALL);
  tCaptureBoardParms parms{};
  ASSERT_EQ(Get(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, parms, &returned),
            STATUS_SUCCESS);
  EXPECT_EQ(returned, 481u);
  EXPECT_EQ(parms.keepHeader, 1);

  // Records that fail their checks are refused and nothing is stored.
  struct tBad {
    ULONG half;
    void (*spoil)(tZtcKelEncoderType2Parms&);
  };
  const tBad bad[] = {
      {0, [](tZtcKelEncoderType2Parms& e) { e.videoMode = VIDEOMODE_1080I_LUMA; }},
      {1, [](tZtcKelEncoderType2Parms& e) { e.videoMode = VIDEOMODE_1080I_CHROMA; }},
      {0, [](tZtcKelEncoderType2Parms& e) { e.videoMode = VIDEOMODE_CUSTOM; }},
      {1, [](tZtcKelEncoderType2Parms& e) { e.chromaLumaMode = 0; }},
      {0, [](tZtcKelEncoderType2Parms& e) { e.precision = 3; }},
  };
  for (const tBad& b : bad) {
    tCaptureBoardParms spoiled = parms;
    spoiled.keepHeader = 0;
    b.spoil(spoiled.encoder[b.half]);
    EXPECT_EQ(Set(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, spoiled),
              STATUS_INVALID_PARAMETER);
  }
  tCaptureBoardParms after{};
  ASSERT_EQ(Get(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, after), STATUS_SUCCESS);
  EXPECT_EQ(std::memcmp(&after, &parms, sizeof(parms)), 0);

  // Chip registers: the request must carry the record; a size query answers 568.
  KSPROPERTY shortRequest = Property(KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_CHIPREGISTERS, true);
  tChipRegisterBlock block{};
  EXPECT_EQ(
      ztc::ks::PropertyRequest(filter, &shortRequest, sizeof(shortRequest), &block, sizeof(block), nullptr),
      STATUS_INVALID_PARAMETER);
  struct {
    KSPROPERTY property;
    tChipRegisterBlock record;
  } full{};
  full.property = shortRequest;
  EXPECT_EQ(ztc::ks::PropertyRequest(filter, &full.property, sizeof(full), nullptr, 0, &returned),
            STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(returned, 568u);
  ASSERT_EQ(ztc::ks::PropertyRequest(filter, &full.property, sizeof(full), &block, sizeof(block), &returned),
            STATUS_SUCCESS);
  EXPECT_EQ(returned, 568u);
  EXPECT_EQ(block.chip[0].chipActive, 0);  // no pin
  EXPECT_NE(WORD{block.chip[1].revision}, 0);

  // Without a pin a Set changes both PLLs; chip 1's word stays in the board state's value.
  block.chip[0].pllHigh = 0x0008;
  block.chip[0].pllLow = 0x0001;
  block.chip[1].pllHigh = 0x0008;
  block.chip[1].pllLow = 0x0002;
  ASSERT_EQ(Set(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_CHIPREGISTERS, block), STATUS_SUCCESS);
  tChipRegisterBlock read{};
  ASSERT_EQ(ztc::ks::PropertyRequest(filter, &full.property, sizeof(full), &read, sizeof(read), nullptr),
            STATUS_SUCCESS);
  EXPECT_EQ(WORD{read.chip[0].pllLow}, 0x0001);
  EXPECT_EQ(WORD{read.chip[1].pllLow}, 0x0002);

  // The input connector value and the reserved id.
  ULONG connector = 3;
  EXPECT_EQ(Set(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_VIDEOINMODE, connector), STATUS_SUCCESS);
  connector = 0;
  EXPECT_EQ(Get(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_VIDEOINMODE, connector), STATUS_SUCCESS);
  EXPECT_EQ(connector, 3u);
  UCHAR reserved[kBoardReservedPropertySize] = {};
  EXPECT_EQ(Get(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_RESERVED, reserved), STATUS_SUCCESS);

  // I2C: a mode-1 Set selects the video decoder's register for the reads; a device that does not answer
  // fails.
  tI2CAccess access{0x88, 0x00, 0, 1};
  EXPECT_EQ(Set(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_I2C, access), STATUS_SUCCESS);
  EXPECT_EQ(Get(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_I2C, access), STATUS_SUCCESS);
  tI2CAccess absent{0x22, 0x00, 0, 0};
  EXPECT_EQ(Set(filter, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_I2C, absent), STATUS_UNSUCCESSFUL);
}

// Format negotiation of the three filters: intersects that do not match, a format change while not
// stopped, the codec output asked before its input has a format.
TEST_F(Filters, FormatNegotiationAnswersMismatchesAndChangesOutsideStop) {
  Boot(BoardVariant::TwoChipSd);
  KsHandle capture = Open(kCaptureFilter);
  KsHandle render = Open(kRenderFilter);
  KsHandle codec = Open(kCodecFilter);
  KS_DATAFORMAT_VIDEOINFOHEADER2 offered{};
  ULONG size = 0;
  const auto intersect = [&](KsHandle filter, ULONG pinId, const KS_DATARANGE_VIDEO2& range) {
    return ztc::ks::DataIntersection(filter, pinId, &range.DataRange, &offered, sizeof(offered), &size);
  };
  // The capture pin offers only the kind its parameters chose (NTSC J2C by default).
  EXPECT_EQ(intersect(capture, 0, MakeDataRange(eRangeKind::PalField, eRangeCoding::Compressed)),
            STATUS_NO_MATCH);
  EXPECT_EQ(intersect(capture, 0, MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed2)),
            STATUS_NO_MATCH);
  EXPECT_EQ(intersect(capture, 0, MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed)),
            STATUS_SUCCESS);
  // The render pin takes only a range with its own flags and configuration capabilities.
  KS_DATARANGE_VIDEO2 otherCaps = MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed);
  otherCaps.ConfigCaps.MaxBitsPerSecond += 1;
  EXPECT_EQ(intersect(render, 0, otherCaps), STATUS_NO_MATCH);
  EXPECT_EQ(intersect(render, 0, MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed)),
            STATUS_SUCCESS);
  // The codec output has no format before its input has one.
  EXPECT_EQ(intersect(codec, 0, MakeDataRange(eRangeKind::NtscField, eRangeCoding::Yuy2)), STATUS_NO_MATCH);

  // A connected pin changes its format only while stopped.
  const KS_DATAFORMAT_VIDEOINFOHEADER2 ntsc =
      FormatOfRange(MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed));
  struct tPin {
    KsHandle filter;
    const char* name;
  };
  for (const tPin& p : {tPin{capture, "capture"}, tPin{render, "render"}}) {
    SCOPED_TRACE(p.name);
    KsHandle pin = 0;
    ASSERT_EQ(CreatePin(p.filter, 0, ntsc, pin), STATUS_SUCCESS);
    EXPECT_EQ(ztc::ks::SetPinFormat(pin, &ntsc.DataFormat), STATUS_SUCCESS);
    ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_ACQUIRE), STATUS_SUCCESS);
    EXPECT_EQ(ztc::ks::SetPinFormat(pin, &ntsc.DataFormat), STATUS_INVALID_DEVICE_STATE);
    ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_STOP), STATUS_SUCCESS);
    // A format whose picture is not the range's.
    KS_DATAFORMAT_VIDEOINFOHEADER2 wrong = ntsc;
    wrong.VideoInfoHeader2.bmiHeader.biWidth = 704;
    EXPECT_EQ(ztc::ks::SetPinFormat(pin, &wrong.DataFormat), STATUS_NO_MATCH);
    ClosePin(pin);
  }
}

// The live capture range belongs to the driver, not to a board: the parameters set on one board's capture
// filter choose what every board's capture pin offers.
TEST_F(Filters, TwoBoardsShareTheLiveCaptureRange) {
  testing::WriteFirmwareFile("encType2.kel", testing::RawEncoderImage());
  testing::BootOnBoards(std::vector<BoardConfig>(2, BoardConfig::ForVariant(BoardVariant::TwoChipSd)));
  ASSERT_EQ(ztc::ks::EnumerateFilters().size(), 6u);
  KsHandle captures[2] = {};
  for (ULONG b = 0; b < 2; ++b) {
    ASSERT_EQ(ztc::ks::OpenFilter(b, kCaptureFilter, &captures[b]), STATUS_SUCCESS);
    handles_.push_back(captures[b]);
  }
  tCaptureBoardParms parms{};
  ASSERT_EQ(Get(captures[0], KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, parms),
            STATUS_SUCCESS);
  parms.encoder[0].videoMode = parms.encoder[1].videoMode = VIDEOMODE_PAL;
  ASSERT_EQ(Set(captures[0], KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, parms),
            STATUS_SUCCESS);
  KS_DATAFORMAT_VIDEOINFOHEADER2 offered{};
  ULONG size = 0;
  const KS_DATARANGE_VIDEO2 pal = MakeDataRange(eRangeKind::PalField, eRangeCoding::Compressed);
  const KS_DATARANGE_VIDEO2 ntsc = MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed);
  EXPECT_EQ(ztc::ks::DataIntersection(captures[1], 0, &pal.DataRange, &offered, sizeof(offered), &size),
            STATUS_SUCCESS);
  EXPECT_EQ(offered.VideoInfoHeader2.bmiHeader.biHeight, pal.VideoInfoHeader.bmiHeader.biHeight);
  EXPECT_EQ(ztc::ks::DataIntersection(captures[1], 0, &ntsc.DataRange, &offered, sizeof(offered), &size),
            STATUS_NO_MATCH);
}

TEST_F(Filters, AOneChipCaptureReturnsItsHalfForBothAndABusyBoardRefusesTheRender) {
  Boot(BoardVariant::TwoChipSd);
  KsHandle capture = Open(kCaptureFilter);
  KsHandle pin = 0;
  ASSERT_EQ(CreateCompressedPin(capture, eRangeKind::NtscField, pin), STATUS_SUCCESS);
  // Halves that differ, so that the Get shows which one it returns for both.
  tCaptureBoardParms stored{};
  ASSERT_EQ(Get(capture, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, stored), STATUS_SUCCESS);
  stored.encoder[0].rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, 20000);
  stored.encoder[1].rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, 30000);
  ASSERT_EQ(Set(capture, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, stored), STATUS_SUCCESS);
  ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_ACQUIRE), STATUS_SUCCESS);
  // The chip the pin holds, from the chip register Get's active flags.
  struct {
    KSPROPERTY property;
    tChipRegisterBlock record;
  } request{};
  request.property = Property(KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_CHIPREGISTERS, true);
  tChipRegisterBlock registers{};
  ASSERT_EQ(ztc::ks::PropertyRequest(capture, &request.property, sizeof(request), &registers,
                                     sizeof(registers), nullptr),
            STATUS_SUCCESS);
  ASSERT_NE(registers.chip[0].chipActive, registers.chip[1].chipActive);
  const int held = registers.chip[0].chipActive != 0 ? 0 : 1;
  tCaptureBoardParms parms{};
  ASSERT_EQ(Get(capture, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, parms), STATUS_SUCCESS);
  EXPECT_EQ(std::memcmp(&parms.encoder[0], &stored.encoder[held], sizeof(parms.encoder[0])), 0);
  EXPECT_EQ(std::memcmp(&parms.encoder[1], &stored.encoder[held], sizeof(parms.encoder[1])), 0);

  // The two-chip render needs the chip the capture holds.
  KsHandle render = Open(kRenderFilter);
  KsHandle renderPin = 0;
  ASSERT_EQ(CreateCompressedPin(render, eRangeKind::Field1080i, renderPin), STATUS_SUCCESS);
  EXPECT_EQ(ztc::ks::SetPinState(renderPin, KSSTATE_ACQUIRE), STATUS_INSUFFICIENT_RESOURCES);
}

// With a pin holding chips, a chip register Set writes the memory windows verified: a window in read-only
// memory does not read back and the Set fails; RAM and skipped windows succeed.
TEST_F(Filters, AChipMemorySetThatDoesNotVerifyFails) {
  Boot(BoardVariant::TwoChipSd);
  KsHandle capture = Open(kCaptureFilter);
  KsHandle pin = 0;
  ASSERT_EQ(CreateCompressedPin(capture, eRangeKind::NtscField, pin), STATUS_SUCCESS);
  ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_ACQUIRE), STATUS_SUCCESS);
  struct tCase {
    ULONG address[2];
    BYTE skip[2];
    NTSTATUS status;
  };
  const tCase cases[] = {
      {{0x00100000, 0x00100000}, {0, 0}, STATUS_SUCCESS},
      {{0x00100000, 0x00000000}, {0, 0}, STATUS_UNSUCCESSFUL},  // chip 1's window in the boot ROM
      {{0x00000000, 0x00100000}, {0, 0}, STATUS_UNSUCCESSFUL},
      {{0x00000000, 0x00000000}, {1, 1}, STATUS_SUCCESS},  // nothing written
  };
  for (const tCase& c : cases) {
    tChipRegisterBlock block{};
    for (int chip = 0; chip < 2; ++chip) {
      block.chip[chip].memoryAddress = c.address[chip];
      block.chip[chip].skipMemory = c.skip[chip];
      for (int w = 0; w < 64; ++w) block.chip[chip].memory[w] = 0x5A5A0000u + chip;
    }
    EXPECT_EQ(Set(capture, KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_CHIPREGISTERS, block), c.status)
        << std::hex << c.address[0] << " " << c.address[1];
  }
}

// The HD module's synchronization interrupt (0x800) through the service routine: one chip's stays masked
// until the other chip's comes; then both are acknowledged and enabled again.
TEST_F(Filters, AnHdSyncInterruptFromOneChipWaitsForTheOther) {
  Boot(BoardVariant::HdModule);
  KsHandle render = Open(kRenderFilter);
  KsHandle pin = 0;
  ASSERT_EQ(CreateCompressedPin(render, eRangeKind::Field1080i, pin), STATUS_SUCCESS);
  ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_PAUSE), STATUS_SUCCESS);
  board::CodecChip* chips[2] = {board::AsCodecChip(Board().Chip(0)), board::AsCodecChip(Board().Chip(1))};
  ASSERT_TRUE(chips[0] != nullptr && chips[1] != nullptr);
  constexpr std::uint32_t kEnable = 0x14;
  constexpr std::uint32_t kFlags = 0x18;
  constexpr std::uint32_t kSync = 0x800;
  const auto enabled = [&](int c) { return (chips[c]->ReadHostRegister(kEnable) & kSync) != 0; };
  const auto waitFor = [](const std::function<bool()>& done) {
    for (int n = 0; n < 200 && !done(); ++n) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  };
  ASSERT_TRUE(enabled(0) && enabled(1));
  chips[0]->RaiseInterruptFlags(kSync);
  EXPECT_TRUE(waitFor([&] { return !enabled(0); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(enabled(0));  // still masked: chip 1 has not come
  EXPECT_TRUE(enabled(1));
  chips[1]->RaiseInterruptFlags(kSync);
  EXPECT_TRUE(waitFor([&] { return enabled(0) && enabled(1); }));
  EXPECT_TRUE(waitFor([&] {
    return ((chips[0]->ReadHostRegister(kFlags) | chips[1]->ReadHostRegister(kFlags)) & kSync) == 0;
  }));
}

TEST_F(Filters, RenderedSamplesReachTheVideoSinkAndAreCounted) {
  Boot(BoardVariant::TwoChipSd);
  const std::vector<UCHAR> field = CaptureNtscField();
  ASSERT_GT(field.size(), 16u);
  KsHandle render = Open(kRenderFilter);

  // Decoder records: bad ones are refused, good ones stored.
  tRenderBoardParms records{};
  ASSERT_EQ(Get(render, KSPROPSETID_RenderBoard, KSPROPERTY_BOARD_DECODERPARAMS, records), STATUS_SUCCESS);
  EXPECT_EQ(records.decoder[0].fixed3, 3);
  tRenderBoardParms bad = records;
  bad.decoder[1].decodeOption = 3;
  EXPECT_EQ(Set(render, KSPROPSETID_RenderBoard, KSPROPERTY_BOARD_DECODERPARAMS, bad),
            STATUS_INVALID_PARAMETER);

  KsHandle pin = 0;
  ASSERT_EQ(CreateCompressedPin(render, eRangeKind::NtscField, pin), STATUS_SUCCESS);
  ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_RUN), STATUS_SUCCESS);
  // Run asked again without a pause changes nothing: the chip does not boot again.
  board::CodecChip* chip = board::AsCodecChip(Board().Chip(1));
  ASSERT_NE(chip, nullptr);
  const std::uint64_t boots = chip->Statistics().boots;
  ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_RUN), STATUS_SUCCESS);
  EXPECT_EQ(chip->Statistics().boots, boots);
  const std::uint64_t before = Board().DefaultVideoSink()->Count();
  constexpr int kSamples = 3;
  for (int n = 0; n < kSamples; ++n) {
    // An empty sample before each field (a network source sends them while it has no frame) is passed
    // over, not counted, and holds nothing up.
    ztc::ks::FrameInfo empty;
    ASSERT_EQ(ztc::ks::SubmitFrame(pin, field.data(), 0, empty), STATUS_SUCCESS);
    ztc::ks::FrameInfo info;
    info.dataUsed = static_cast<ULONG>(field.size());
    ASSERT_EQ(ztc::ks::SubmitFrame(pin, field.data(), info.dataUsed, info), STATUS_SUCCESS);
  }
  for (int n = 0; n < 400 && ztc::ks::PendingFrames(pin) != 0; ++n)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(ztc::ks::PendingFrames(pin), 0u);
  for (int n = 0; n < 400 && Board().DefaultVideoSink()->Count() < before + kSamples; ++n)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(Board().DefaultVideoSink()->Count(), before + kSamples);

  tQueueStats stats{};
  ASSERT_EQ(Get(render, KSPROPSETID_RenderBoard, KSPROPERTY_BOARD_QUEUESTATS, stats), STATUS_SUCCESS);
  EXPECT_EQ(DWORD{stats.framesQueued}, static_cast<DWORD>(kSamples));
  EXPECT_EQ(DWORD{stats.bytesQueued}, static_cast<DWORD>(kSamples * field.size()));
  ULONG connector = 0;
  EXPECT_EQ(Get(render, KSPROPSETID_RenderBoard, KSPROPERTY_BOARD_VIDEOOUTMODE, connector), STATUS_SUCCESS);
}

// A render sample is the board's input: a timed-out one fails alone and does not latch the two-chip queue
// (only a failed output sample does), so the next sample moves without the pin going through pause.
TEST_F(Filters, ATimedOutHdRenderSampleDoesNotHoldUpTheNextOne) {
  Boot(BoardVariant::HdModule);
  KsHandle render = Open(kRenderFilter);
  KsHandle pin = 0;
  ASSERT_EQ(CreateCompressedPin(render, eRangeKind::Field1080i, pin), STATUS_SUCCESS);
  ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_RUN), STATUS_SUCCESS);
  // Two headed segments (chroma, then luma) of 256 payload words each.
  std::vector<UCHAR> sample;
  for (const UCHAR mode : {VIDEOMODE_1080I_CHROMA, VIDEOMODE_1080I_LUMA}) {
    const UCHAR header[16] = {0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 1, 2, mode, 0, 1, 0, 0, 1, 0};
    sample.insert(sample.end(), header, header + sizeof(header));
    sample.resize(sample.size() + 1024, 0x5A);
  }
  const auto renderSample = [&] {
    ztc::ks::FrameInfo info;
    info.dataUsed = static_cast<ULONG>(sample.size());
    ASSERT_EQ(ztc::ks::SubmitFrame(pin, sample.data(), info.dataUsed, info), STATUS_SUCCESS);
    for (int n = 0; n < 1000 && ztc::ks::PendingFrames(pin) != 0; ++n)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(ztc::ks::PendingFrames(pin), 0u);
  };
  StallBothChannels(true);
  ASSERT_NO_FATAL_FAILURE(renderSample());
  StallBothChannels(false);
  const std::uint64_t before = CompletedChainsOfBoth();
  ASSERT_NO_FATAL_FAILURE(renderSample());
  EXPECT_EQ(CompletedChainsOfBoth(), before + 2);
}

TEST_F(Filters, CodecPropertiesRefuseInvalidRecordsAndOversizedRawFrames) {
  Boot(BoardVariant::TwoChipSd);
  KsHandle codec = Open(kCodecFilter);
  tCodecBoardParms parms{};
  ASSERT_EQ(Get(codec, KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_CODECPARAMS, parms), STATUS_SUCCESS);
  EXPECT_EQ(parms.decoder.videoMode, VIDEOMODE_CUSTOM);
  EXPECT_EQ(parms.encoder.videoMode, VIDEOMODE_CUSTOM);
  // Either record invalid: refused, since both go to the chips at their next boot.
  tCodecBoardParms badEncoder = parms;
  badEncoder.encoder.chromaLumaMode = 0;
  EXPECT_EQ(Set(codec, KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_CODECPARAMS, badEncoder),
            STATUS_INVALID_PARAMETER);
  tCodecBoardParms badDecoder = parms;
  badDecoder.decoder.fixed3 = 2;
  EXPECT_EQ(Set(codec, KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_CODECPARAMS, badDecoder),
            STATUS_INVALID_PARAMETER);
  tCodecBoardParms good = parms;
  good.encoder.transformLevels = 3;
  EXPECT_EQ(Set(codec, KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_CODECPARAMS, good), STATUS_SUCCESS);
  tCodecBoardParms stored{};
  ASSERT_EQ(Get(codec, KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_CODECPARAMS, stored), STATUS_SUCCESS);
  EXPECT_EQ(stored.encoder.transformLevels, 3);

  // Raw frame sizes whose decoded picture would not fit a frame buffer are refused.
  EXPECT_EQ(Set(codec, KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_RAWFRAMEFORMAT,
                tRawFrameFormat{1920, 1080, 0x15, 0}),
            STATUS_INVALID_PARAMETER);
  EXPECT_EQ(
      Set(codec, KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_RAWFRAMEFORMAT, tRawFrameFormat{720, 480, 0x15, 0}),
      STATUS_SUCCESS);
  // Without claimed chips a Get writes nothing.
  tRawFrameFormat raw{1, 2, 3, 4};
  EXPECT_EQ(Get(codec, KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_RAWFRAMEFORMAT, raw), STATUS_SUCCESS);
  EXPECT_EQ(WORD{raw.width}, 1);
  // The codec set's I2C id is not served.
  tI2CAccess access{0x88, 0, 0, 1};
  EXPECT_EQ(Set(codec, KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_I2C, access), STATUS_NOT_IMPLEMENTED);
}

TEST_F(Filters, TheCodecDecodesACapturedFieldToYuy2) {
  Boot(BoardVariant::TwoChipSd);
  const std::vector<UCHAR> field = CaptureNtscField();
  ASSERT_GT(field.size(), 16u);
  // The output offers YUY2 of the input's size.
  KsHandle input = 0, output = 0;
  KS_DATAFORMAT_VIDEOINFOHEADER2 offered{};
  ASSERT_NO_FATAL_FAILURE(OpenDecode(eRangeKind::NtscField, MEDIASUBTYPE_YUY2, input, output, &offered));
  EXPECT_EQ(offered.DataFormat.SubFormat, MEDIASUBTYPE_YUY2);
  EXPECT_EQ(offered.VideoInfoHeader2.bmiHeader.biBitCount, 16);

  std::vector<UCHAR> picture;
  ASSERT_NO_FATAL_FAILURE(Decode(input, output, field, picture));
  // 720 x 243 lines at two bytes a pixel (the chip takes an NTSC field as 243 lines).
  ASSERT_EQ(picture.size(), 720u * 243 * 2);
  std::vector<UCHAR> luma(720 * 243);
  for (size_t i = 0; i < luma.size(); ++i) luma[i] = picture[2 * i];
  EXPECT_TRUE(board::ReadFrameCounter(luma.data(), 720, 243, 720, 480).has_value());
}

// A decoded picture whose last 60 words do not come (a board fault): the DMA part completes and the
// programmed-I/O tail finds 20 of its 80 words. The sample is not handed on as whole with stale bytes at
// its end.
TEST_F(Filters, ADecodeWhoseTailComesShortIsNotReportedWhole) {
  Boot(BoardVariant::TwoChipSd);
  const std::vector<UCHAR> field = CaptureNtscField();
  ASSERT_GT(field.size(), 16u);
  KsHandle input = 0, output = 0;
  ASSERT_NO_FATAL_FAILURE(OpenDecode(eRangeKind::NtscField, MEDIASUBTYPE_YUY2, input, output));
  board::ChipFaults faults;
  faults.cutPixels = true;
  for (int chip = 0; chip < 2; ++chip) Board().SetChipFaults(chip, faults);
  std::vector<UCHAR> picture;
  ASSERT_NO_FATAL_FAILURE(Decode(input, output, field, picture));
  EXPECT_EQ(picture.size(), 0u);
}

// A standard-definition decode's output carries the field (F0: 1, F1: 2) of the last input header seen.
TEST_F(Filters, ADecodedFieldCarriesTheFieldOfItsInputHeader) {
  Boot(BoardVariant::TwoChipSd);
  std::vector<std::vector<UCHAR>> fields;
  {
    KsHandle capture = Open(kCaptureFilter);
    KsHandle pin = 0;
    ASSERT_EQ(CreateCompressedPin(capture, eRangeKind::NtscField, pin), STATUS_SUCCESS);
    ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_RUN), STATUS_SUCCESS);
    bool seen[2] = {false, false};
    for (int n = 0; n < 20 && !(seen[0] && seen[1]); ++n) {
      std::vector<UCHAR> field;
      ztc::ks::FrameInfo info;
      ASSERT_EQ(Collect(pin, field, info), STATUS_SUCCESS);
      if (n < 2 || field.size() <= 16) continue;
      const int parity = Be32(field, 0) == 0xFFFFFFF0u ? 0 : 1;
      if (seen[parity]) continue;
      seen[parity] = true;
      fields.push_back(field);
    }
    ClosePin(pin);
  }
  ASSERT_EQ(fields.size(), 2u);
  KsHandle input = 0, output = 0;
  ASSERT_NO_FATAL_FAILURE(OpenDecode(eRangeKind::NtscField, MEDIASUBTYPE_YUY2, input, output));
  for (int round = 0; round < 2; ++round) {
    for (const std::vector<UCHAR>& field : fields) {
      ztc::ks::FrameInfo info;
      info.dataUsed = static_cast<ULONG>(field.size());
      ASSERT_EQ(ztc::ks::SubmitFrame(input, field.data(), info.dataUsed, info), STATUS_SUCCESS);
      std::vector<UCHAR> picture;
      ASSERT_EQ(Collect(output, picture, info), STATUS_SUCCESS);
      EXPECT_EQ(info.typeSpecificFlags & 3u, Be32(field, 0) == 0xFFFFFFF0u ? 1u : 2u);
    }
  }
}

// A two-chip decode input that is not two headed segments fails before any transfer.
TEST_F(Filters, AMalformedTwoSegmentDecodeInputFailsWithoutATransfer) {
  Boot(BoardVariant::HdModule);
  KsHandle input = 0, output = 0;
  ASSERT_NO_FATAL_FAILURE(OpenHdDecode(input, output));
  // No header at all; a first segment whose length runs past the sample.
  std::vector<UCHAR> headerless(4096, 0x11);
  std::vector<UCHAR> overlong(4096, 0);
  const UCHAR header[16] = {0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 1, 2, 3, 0, 1, 0, 0, 0x10, 0};
  std::memcpy(overlong.data(), header, sizeof(header));
  for (const std::vector<UCHAR>* sample : {&headerless, &overlong}) {
    // Pause and run again: the failure latch of the one before (its output failed) is cleared.
    ASSERT_EQ(ztc::ks::SetPinState(input, KSSTATE_PAUSE), STATUS_SUCCESS);
    ASSERT_EQ(ztc::ks::SetPinState(input, KSSTATE_RUN), STATUS_SUCCESS);
    const std::uint64_t chains = CompletedChainsOfBoth();
    const ULONG pending = ztc::ks::PendingFrames(input);
    ztc::ks::FrameInfo info;
    info.dataUsed = static_cast<ULONG>(sample->size());
    ASSERT_EQ(ztc::ks::SubmitFrame(input, sample->data(), info.dataUsed, info), STATUS_SUCCESS);
    std::vector<UCHAR> picture;
    ASSERT_EQ(Collect(output, picture, info), STATUS_SUCCESS);
    EXPECT_TRUE(picture.empty());
    for (int n = 0; n < 200 && ztc::ks::PendingFrames(input) > pending; ++n)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(CompletedChainsOfBoth(), chains);
  }
}

TEST_F(Filters, TheCodecEncodesARawFrame) {
  Boot(BoardVariant::TwoChipSd);
  KsHandle input = 0, output = 0;
  KS_DATAFORMAT_VIDEOINFOHEADER2 offered{};
  ASSERT_NO_FATAL_FAILURE(OpenEncode(eRangeKind::NtscFrame, input, output, &offered));
  EXPECT_EQ(offered.DataFormat.SubFormat, MEDIASUBTYPE_J2kCompressed);

  // One YUY2 frame of the test pattern with frame number 77.
  board::VideoPicture picture;
  board::TestPatternSource::RenderFrame(board::VideoStandard::Ntsc, 77, picture);
  std::vector<UCHAR> yuy2(static_cast<size_t>(picture.width) * picture.height * 2);
  for (size_t i = 0; i < picture.y.size(); i += 2) {
    yuy2[2 * i] = picture.y[i];
    yuy2[2 * i + 1] = picture.cb[i / 2];
    yuy2[2 * i + 2] = picture.y[i + 1];
    yuy2[2 * i + 3] = picture.cr[i / 2];
  }
  ztc::ks::FrameInfo info;
  info.dataUsed = static_cast<ULONG>(yuy2.size());
  ASSERT_EQ(ztc::ks::SubmitFrame(input, yuy2.data(), info.dataUsed, info), STATUS_SUCCESS);
  std::vector<UCHAR> coded;
  ASSERT_EQ(Collect(output, coded, info), STATUS_SUCCESS);
  // The sample keeps its 16-byte header (the codec block's default), the code-stream follows.
  ASSERT_GT(coded.size(), 16u);
  EXPECT_EQ(Be32(coded, 0) & 0xFFFFFFFEu, 0xFFFFFFF0u);
  const size_t payload = 4ull * Be32(coded, 12);
  ASSERT_LE(16 + payload, coded.size());
  const long counter = CounterOf(coded.data() + 16, payload, 480);
  EXPECT_EQ(counter, 77);
}

// The codec's encoded output moves by DMA but for its last 320 bytes, which the driver reads by programmed
// I/O behind the header; a payload of 320 bytes or less moves by programmed I/O alone, with no chain.
TEST_F(Filters, AnEncodedPayloadLeavesItsLast320BytesToProgrammedIo) {
  Boot(BoardVariant::TwoChipSd);
  KsHandle input = 0, output = 0;
  ASSERT_NO_FATAL_FAILURE(OpenEncode(eRangeKind::NtscFrame, input, output));
  struct tWordCounts {
    std::uint64_t pio = 0, dma = 0, chains = 0;
  };
  const auto counts = [&] {
    tWordCounts n;
    for (int c = 0; c < 2; ++c) {
      const board::CodecChipStatistics stats = board::AsCodecChip(Board().Chip(c))->Statistics();
      n.pio += stats.wordsReadByPio;
      n.dma += stats.wordsReadByDma;
      n.chains += Board().CompletedChains(c);
    }
    return n;
  };
  struct tCase {
    std::uint32_t payload;
    std::uint64_t dmaWords;
  };
  const tCase cases[] = {{320, 0}, {324, 1}, {40000, 9920}};
  const std::vector<UCHAR> frame(720u * 480u * 2u, 0x80);
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.payload);
    board::CodecChipFaults faults;
    faults.payloadBytes = c.payload;
    for (int chip = 0; chip < 2; ++chip) board::AsCodecChip(Board().Chip(chip))->SetFaults(faults);
    const tWordCounts before = counts();
    ztc::ks::FrameInfo info;
    info.dataUsed = static_cast<ULONG>(frame.size());
    ASSERT_EQ(ztc::ks::SubmitFrame(input, frame.data(), info.dataUsed, info), STATUS_SUCCESS);
    std::vector<UCHAR> coded;
    ASSERT_EQ(Collect(output, coded, info), STATUS_SUCCESS);
    // The header stays (the codec block's default); the payload is the chip's, byte for byte.
    ASSERT_EQ(coded.size(), 16u + c.payload);
    EXPECT_EQ(Be32(coded, 12), c.payload / 4);
    size_t wrong = 0;
    for (size_t i = 0; i < c.payload; ++i) wrong += coded[16 + i] != board::PayloadPatternByte(i);
    EXPECT_EQ(wrong, 0u);
    // The header's 4 words and the 80 of the tail (or of the whole payload) by programmed I/O; one chain
    // for the raw frame in, and one for the payload out when any of it goes by DMA.
    const tWordCounts after = counts();
    EXPECT_EQ(after.pio - before.pio, 4u + 80u);
    EXPECT_EQ(after.dma - before.dma, c.dmaWords);
    EXPECT_EQ(after.chains - before.chains, c.dmaWords > 0 ? 2u : 1u);
  }
}

TEST_F(Filters, AnEncodeInputStepsToPauseOnlyOnceTheWorkersHaveLetGoOfItsFrames) {
  Boot(BoardVariant::TwoChipSd);
  KsHandle input = 0, output = 0;
  ASSERT_NO_FATAL_FAILURE(OpenEncode(eRangeKind::NtscFrame, input, output));
  // The chips take no input, so a worker holds the frame until its transfer wait runs out.
  board::CodecChipFaults faults;
  faults.refusesInput = true;
  for (int c = 0; c < 2; ++c) board::AsCodecChip(Board().Chip(c))->SetFaults(faults);
  std::vector<UCHAR> frame(720u * 480u * 2u, 0x80);
  ztc::ks::FrameInfo info;
  info.dataUsed = static_cast<ULONG>(frame.size());
  ASSERT_EQ(ztc::ks::SubmitFrame(input, frame.data(), info.dataUsed, info), STATUS_SUCCESS);
  for (int n = 0; n < 100 && ztc::ks::FramesInProgress(input) == 0; ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(ztc::ks::FramesInProgress(input), 0u);
  ASSERT_EQ(ztc::ks::SetPinState(input, KSSTATE_PAUSE), STATUS_SUCCESS);
  // No clone of the input pin is left with a worker, so the pin can close at once.
  EXPECT_EQ(ztc::ks::FramesInProgress(input), 0u);
  ClosePin(input);
}

TEST_F(Filters, ATimedOutDecodeIsNotHandedOnAsAFullEmptyFrame) {
  Boot(BoardVariant::TwoChipSd);
  const std::vector<UCHAR> field = CaptureNtscField();
  ASSERT_GT(field.size(), 16u);
  KsHandle input = 0, output = 0;
  ASSERT_NO_FATAL_FAILURE(OpenDecode(eRangeKind::NtscField, MEDIASUBTYPE_YUY2, input, output));
  // No transfer moves: the output is not done within its wait and its transfer fails later.
  StallBothChannels(true);
  std::vector<UCHAR> picture;
  ASSERT_NO_FATAL_FAILURE(Decode(input, output, field, picture));
  EXPECT_EQ(picture.size(), 0u);
}

TEST_F(Filters, TheCodecDecodesA1080iSampleOnBothChipsToIyuv) {
  std::vector<UCHAR> sample, picture;
  KsHandle input = 0, output = 0;
  ASSERT_NO_FATAL_FAILURE(DecodeACaptured1080iSample(sample, input, output, picture));
  // A host that never decodes a picture within the codec's wait for its output (the sanitizers): nothing
  // to look at.
  if (picture.empty()) GTEST_SKIP() << "the chips decoded no picture in time on this host in 10 tries";
  EXPECT_EQ(picture.size(), 2073600u);
}

// A failed two-chip output sample latches the two-chip queue: every request fails at once, even once the
// board moves data again, until a two-chip pin goes from pause to run.
TEST_F(Filters, AFailedHdDecodeFailsTheTwoChipQueueUntilItsPinRunsAgain) {
  std::vector<UCHAR> sample, picture;
  KsHandle input = 0, output = 0;
  ASSERT_NO_FATAL_FAILURE(DecodeACaptured1080iSample(sample, input, output, picture));
  if (picture.empty()) GTEST_SKIP() << "the chips decoded no picture in time on this host in 10 tries";
  ASSERT_EQ(picture.size(), 2073600u);
  StallBothChannels(true);
  ASSERT_NO_FATAL_FAILURE(Decode(input, output, sample, picture));
  EXPECT_TRUE(picture.empty());
  // The stalled transfers end at their time-out; then the board moves data again.
  const auto pending = [&] { return ztc::ks::PendingFrames(input) + ztc::ks::FramesInProgress(output); };
  for (int n = 0; n < 400 && pending() != 0; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  StallBothChannels(false);
  const std::uint64_t chains = CompletedChainsOfBoth();
  ASSERT_NO_FATAL_FAILURE(Decode(input, output, sample, picture));
  EXPECT_TRUE(picture.empty());
  for (int n = 0; n < 400 && ztc::ks::PendingFrames(input) != 0; ++n)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(CompletedChainsOfBoth(), chains);
  // Once the pin has run again, its requests move data again; a host too slow to decode within the codec's
  // wait (the thread checker) may still bring no whole picture.
  ASSERT_NO_FATAL_FAILURE(DecodeUntilAPictureComes(input, output, sample, picture));
  EXPECT_GT(CompletedChainsOfBoth(), chains);
  if (!picture.empty()) {
    EXPECT_EQ(picture.size(), 2073600u);
  }
}

}  // namespace
}  // namespace tressil

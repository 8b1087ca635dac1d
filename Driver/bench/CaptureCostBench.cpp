// What a live capture costs the whole process against what its coding alone costs.
//
// "CaptureAgainstOpenJpeg": a live capture of kFields fields through the driver's capture filter on the
// simulated HD module board (NTSC on one chip, 1080i on both), then, in the same run, the same pictures (the
// test pattern pictures named by the fields' headers, fitted as the chip fits them) coded with the same
// encoder parameters (read back from the chips' records) through OpenJPEG alone, one thread per picture and
// as many pictures at once as a chip has coding engines, as the chip codes them. Both are the processor time
// of the whole process (all threads, user and system) per field: "capture_cpu_ms_per_field",
// "openjpeg_cpu_ms_per_field" and their ratio "cpu_ratio" (target: 1.15 at most). "fields_per_second" and
// "empty_fields" show that the capture kept up.
//
// "TwoBoardsCapturing": two boards capture NTSC at once, each collected by its own thread; fields per second
// of each board (target 59.94) and the empty samples of both.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Include/BoardProperties.h"
#include "Include/BoardRecords.h"
#include "Include/DataRanges.h"
#include "Platform/Board/Chip/CodecChip.h"
#include "Platform/Board/Chip/J2kCodec.h"
#include "Platform/Board/Chip/PictureFit.h"
#include "Platform/Board/Chip/TestPatternSource.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace tressil {
namespace {

constexpr int kFields = 300;
constexpr int kSettleFields = 8;  // the first fields come while the chips code their first pictures
constexpr std::uint32_t kIndirectAddress = 0x2C;
constexpr std::uint32_t kIndirectData = 0x30;
constexpr std::uint32_t kEncoderRecordAddress = 0x00057F00;
constexpr std::uint32_t kFieldF0 = 0xFFFFFFF0;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::uint32_t LoadBe32(const UCHAR* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

struct tCaptureKind {
  const char* name;
  eRangeKind range;
  BYTE mode[2];  // encoder video modes of chip 0 and chip 1
  board::VideoStandard standard;
};

constexpr tCaptureKind kNtsc{
    "ntsc", eRangeKind::NtscField, {VIDEOMODE_NTSC, VIDEOMODE_NTSC}, board::VideoStandard::Ntsc};
constexpr tCaptureKind k1080i{"1080i",
                              eRangeKind::Field1080i,
                              {VIDEOMODE_1080I_CHROMA, VIDEOMODE_1080I_LUMA},
                              board::VideoStandard::Hd1080i};

// One chip's picture in a captured sample, as its header names it.
struct tSegment {
  int chip;
  std::uint32_t frame;
  int field;
};

// The segments of a sample that kept its headers (the driver's default), each header then its payload.
void ReadSegments(const UCHAR* data, ULONG used, std::vector<tSegment>& segments) {
  for (ULONG at = 0; at + 16 <= used;) {
    const std::uint32_t word0 = LoadBe32(data + at);
    if ((word0 | 1) != (kFieldF0 | 1)) return;
    segments.push_back({data[at + 10], LoadBe32(data + at + 4), word0 == kFieldF0 ? 0 : 1});
    at += 16 + 4 * LoadBe32(data + at + 12);
  }
}

board::EncoderSettings ChipSettings(board::EvaluationBoard& board, int chip) {
  board::IChipLink* link = board.Chip(chip);
  std::array<std::uint8_t, 240> record{};
  if (link == nullptr) return board::SettingsFromEncoderRecord(record.data());
  link->WriteHostRegister(kIndirectAddress, kEncoderRecordAddress);
  for (std::size_t w = 0; w < record.size() / 4; ++w) {
    const std::uint32_t word = link->ReadHostRegister(kIndirectData);
    for (int b = 0; b < 4; ++b) record[4 * w + b] = static_cast<std::uint8_t>(word >> (24 - 8 * b));
  }
  return board::SettingsFromEncoderRecord(record.data());
}

// Boots a machine of the boards, each with the default HD module configuration.
void BootMachine(const std::string& rootName, int boards,
                 std::vector<std::shared_ptr<board::EvaluationBoard>>& made) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / rootName;
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "work");
  setenv("ZTC_SYSTEM_ROOT", root.c_str(), 1);
  testing::WriteFirmwareFile("encType2.kel", testing::RawEncoderImage());
  for (int b = 0; b < boards; ++b) {
    made.push_back(std::make_shared<board::EvaluationBoard>(
        board::BoardConfig::ForVariant(board::BoardVariant::HdModule), board::DefaultChipFactory()));
  }
  ztc::ks::BootConfiguration configuration;
  configuration.driverImage = ztc::testing::BinaryDir() / "libTressil.so";
  configuration.serviceName = "TRESSIL";
  configuration.devices = [made] {
    return std::vector<std::shared_ptr<hw::IPciDevice>>(made.begin(), made.end());
  };
  ztc::ks::SetBootConfiguration(configuration);
  ztc::ks::EnumerateFilters();
}

// The running capture pin of a board's capture filter, its video modes set for the kind.
struct tCapture {
  ztc::ks::KsHandle filter = 0;
  ztc::ks::KsHandle pin = 0;

  bool Start(ULONG device, const tCaptureKind& kind) {
    if (ztc::ks::OpenFilter(device, 0, &filter) != STATUS_SUCCESS) return false;
    tCaptureBoardParms parms{};
    KSPROPERTY property{};
    property.Set = KSPROPSETID_CaptureBoard;
    property.Id = KSPROPERTY_BOARD_ENCODERPARAMS;
    property.Flags = KSPROPERTY_TYPE_GET;
    if (ztc::ks::PropertyRequest(filter, &property, sizeof(property), &parms, sizeof(parms), nullptr) !=
        STATUS_SUCCESS) {
      return false;
    }
    parms.encoder[0].videoMode = kind.mode[0];
    parms.encoder[1].videoMode = kind.mode[1];
    property.Flags = KSPROPERTY_TYPE_SET;
    if (ztc::ks::PropertyRequest(filter, &property, sizeof(property), &parms, sizeof(parms), nullptr) !=
        STATUS_SUCCESS) {
      return false;
    }
    const KS_DATARANGE_VIDEO2 range = MakeDataRange(kind.range, eRangeCoding::Compressed);
    KS_DATAFORMAT_VIDEOINFOHEADER2 format{};
    ULONG size = 0;
    if (ztc::ks::DataIntersection(filter, 0, &range.DataRange, &format, sizeof(format), &size) !=
        STATUS_SUCCESS) {
      return false;
    }
    format.DataFormat.FormatSize = sizeof(format);
    return ztc::ks::CreatePin(filter, 0, &format.DataFormat, &pin) == STATUS_SUCCESS &&
           ztc::ks::SetPinState(pin, KSSTATE_RUN) == STATUS_SUCCESS;
  }
  void Stop() {
    if (pin != 0) ztc::ks::SetPinState(pin, KSSTATE_STOP);
  }
  void Close() {
    if (pin != 0) ztc::ks::CloseHandle(pin);
    if (filter != 0) ztc::ks::CloseHandle(filter);
    pin = filter = 0;
  }
};

// Collects fields from the pin; false when one does not come within 3 s.
struct tCollected {
  int fields = 0;
  int empty = 0;
  double seconds = 0;
};

bool Collect(ztc::ks::KsHandle pin, int fields, tCollected& collected, std::vector<tSegment>* segments) {
  std::vector<UCHAR> buffer(0x1FFFF0);
  ztc::ks::FrameInfo info;
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < fields; ++n) {
    if (ztc::ks::CollectFrame(pin, buffer.data(), static_cast<ULONG>(buffer.size()), &info, 3000) !=
        STATUS_SUCCESS) {
      return false;
    }
    ++collected.fields;
    if (info.dataUsed == 0) ++collected.empty;
    if (segments != nullptr) ReadSegments(buffer.data(), info.dataUsed, *segments);
  }
  collected.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

void CaptureAgainstOpenJpeg(benchmark::State& state) {
  const tCaptureKind& kind = state.range(0) == 0 ? kNtsc : k1080i;
  std::vector<std::shared_ptr<board::EvaluationBoard>> boards;
  BootMachine("tressil-capture-cost-bench", 1, boards);
  for (auto _ : state) {
    tCapture capture;
    tCollected settle, measured;
    std::vector<tSegment> segments;
    if (!capture.Start(0, kind) || !Collect(capture.pin, kSettleFields, settle, nullptr)) {
      state.SkipWithError("the capture did not start");
      break;
    }
    const double captureBefore = ProcessCpuSeconds();
    const bool collected = Collect(capture.pin, kFields, measured, &segments);
    const double captureCpu = ProcessCpuSeconds() - captureBefore;
    capture.Stop();
    if (!collected) {
      state.SkipWithError("a field did not come");
      break;
    }
    const board::EncoderSettings settings[2] = {ChipSettings(*boards[0], 0), ChipSettings(*boards[0], 1)};
    capture.Close();
    ztc::ks::ShutdownDevices();

    // The same pictures through OpenJPEG alone, made before the measure as the camera makes them.
    const board::TestPatternSource source(kind.standard, std::chrono::steady_clock::now());
    const board::VideoTiming timing = board::TimingOf(kind.standard);
    std::vector<board::VideoPicture> pictures(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const int mode = kind.mode[segments[i].chip & 1];
      const board::ModeGeometry g = board::GeometryOf(mode, timing);
      board::VideoPicture raw;
      source.Picture(2ULL * segments[i].frame + static_cast<std::uint64_t>(segments[i].field), raw);
      pictures[i].Resize(g.width, g.height);
      board::Fit(raw, pictures[i]);
    }
    // As many at once as a chip has coding engines, so that both runs share the processors alike.
    const double codingBefore = ProcessCpuSeconds();
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> coders;
    for (int t = 0; t < board::CodecChipConfig{}.codingEngines; ++t) {
      coders.emplace_back([&] {
        std::vector<std::uint8_t> stream;
        for (std::size_t i = next++; i < segments.size(); i = next++) {
          const int chip = segments[i].chip & 1;
          board::EncodePicture(pictures[i], board::ComponentsOf(kind.mode[chip]), settings[chip], 1, stream,
                               nullptr);
        }
      });
    }
    for (std::thread& coder : coders) coder.join();
    const double codingCpu = ProcessCpuSeconds() - codingBefore;

    const double fields = measured.fields;
    state.counters["capture_cpu_ms_per_field"] = captureCpu / fields * 1e3;
    state.counters["openjpeg_cpu_ms_per_field"] = codingCpu / fields * 1e3;
    state.counters["cpu_ratio"] = codingCpu > 0 ? captureCpu / codingCpu : 0;
    state.counters["fields_per_second"] = measured.seconds > 0 ? fields / measured.seconds : 0;
    state.counters["empty_fields"] = measured.empty;
    state.counters["segments_per_field"] = static_cast<double>(segments.size()) / fields;
  }
}

BENCHMARK(CaptureAgainstOpenJpeg)
    ->ArgName("1080i")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void TwoBoardsCapturing(benchmark::State& state) {
  constexpr int kBoardFields = 600;
  std::vector<std::shared_ptr<board::EvaluationBoard>> boards;
  BootMachine("tressil-two-boards-bench", 2, boards);
  for (auto _ : state) {
    tCapture captures[2];
    if (!captures[0].Start(0, kNtsc) || !captures[1].Start(1, kNtsc)) {
      state.SkipWithError("the captures did not start");
      break;
    }
    tCollected settle[2], measured[2];
    std::atomic<bool> ok[2] = {false, false};
    std::thread collectors[2];
    for (int b = 0; b < 2; ++b) {
      collectors[b] = std::thread([&, b] {
        ok[b] = Collect(captures[b].pin, kSettleFields, settle[b], nullptr) &&
                Collect(captures[b].pin, kBoardFields, measured[b], nullptr);
      });
    }
    for (std::thread& collector : collectors) collector.join();
    for (tCapture& capture : captures) {
      capture.Stop();
      capture.Close();
    }
    if (!ok[0] || !ok[1]) {
      state.SkipWithError("a field did not come");
      break;
    }
    for (int b = 0; b < 2; ++b) {
      state.counters["fields_per_second_board" + std::to_string(b)] =
          measured[b].seconds > 0 ? measured[b].fields / measured[b].seconds : 0;
    }
    state.counters["target_fields_per_second"] = 59.94;
    state.counters["empty_fields"] = measured[0].empty + measured[1].empty;
  }
  ztc::ks::ShutdownDevices();
}

BENCHMARK(TwoBoardsCapturing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tressil

BENCHMARK_MAIN();

// Encoder throughput of the simulated chips on live video, read out as the driver's transfer engine does.
//
// NtscFieldsOneChip: one chip, default record, NTSC fields from the test pattern. Counters: fields per second
// delivered (the source gives 59.94), how far below the source rate that is, the fields the chip skipped
// because it was still busy, and the share of the chip's coding time spent outside OpenJPEG.
// Hd1080iTwoChips: chip 1 luma, chip 0 chroma of the same 1080i fields. Counters: frames per second delivered
// against 29.97, how far below it that is, the skipped fields and the share outside OpenJPEG.

#include <benchmark/benchmark.h>

#include <memory>

#include "Platform/Board/Chip/CodecChip.h"
#include "Platform/Board/Chip/FirmwareImage.h"
#include "Platform/Board/Chip/TestPatternSource.h"
#include "Platform/Board/Chip/tests/ChipDriver.h"

namespace board {
namespace {

using namespace std::chrono_literals;
using testing::ChipDriver;

bool BootEncoder(CodecChip& chip, const tZtcKelEncoderType2Parms& record) {
  ChipDriver driver(chip);
  return driver.Boot(BuildRawFirmwareImage(FirmwareKind::Encoder), false, kBootCodeEncoder) &&
         driver.ProgramEncoderRecord(record);
}

// One picture off port 1: header by PIO, payload by DMA through slot 0.
bool PullPicture(ChipDriver& driver) {
  const auto header = driver.ReadHeader(1, 2000ms);
  if (!header) return false;
  driver.OpenSlot(0, 1);
  const bool ok = driver.Pull(0, (*header)[3], 2000ms).has_value();
  driver.CloseSlot(0);
  return ok;
}

struct Totals {
  double skipped = 0;
  double busy = 0;
  double codec = 0;
};

Totals TotalsOf(const CodecChip& chip) {
  const CodecChipStatistics s = chip.Statistics();
  return {static_cast<double>(s.picturesDropped), s.busySeconds, s.codecSeconds};
}

void NtscFieldsOneChip(benchmark::State& state) {
  CodecChip chip(CodecChipConfig{.index = 1});
  ChipDriver driver(chip);
  chip.SetVideoInput(std::make_shared<TestPatternSource>(VideoStandard::Ntsc));
  if (!BootEncoder(chip, DefaultEncoderParms(VIDEOMODE_NTSC))) {
    state.SkipWithError("encoder did not boot");
    return;
  }
  PullPicture(driver);  // the first picture after the programming
  const Totals before = TotalsOf(chip);
  const auto start = testing::Clock::now();
  std::int64_t fields = 0;
  for (auto _ : state) {
    if (!PullPicture(driver)) {
      state.SkipWithError("no field");
      return;
    }
    ++fields;
  }
  const double seconds = std::chrono::duration<double>(testing::Clock::now() - start).count();
  const Totals after = TotalsOf(chip);
  const double busy = after.busy - before.busy;
  const double rate = static_cast<double>(fields) / seconds;
  state.counters["fields_per_s"] = rate;
  state.counters["source_fields_per_s"] = 59.94;
  state.counters["shortfall_pct"] = rate < 59.94 ? 100.0 * (1 - rate / 59.94) : 0;
  state.counters["skipped_fields"] = after.skipped - before.skipped;
  state.counters["outside_openjpeg_pct"] = busy > 0 ? 100.0 * (1.0 - (after.codec - before.codec) / busy) : 0;
}
BENCHMARK(NtscFieldsOneChip)->Iterations(480)->Unit(benchmark::kMillisecond)->UseRealTime();

void Hd1080iTwoChips(benchmark::State& state) {
  CodecChip chroma(CodecChipConfig{.index = 0});
  CodecChip luma(CodecChipConfig{.index = 1});
  ChipDriver chromaDriver(chroma);
  ChipDriver lumaDriver(luma);
  const auto source = std::make_shared<TestPatternSource>(VideoStandard::Hd1080i);
  chroma.SetVideoInput(source);
  luma.SetVideoInput(source);
  tZtcKelEncoderType2Parms record = DefaultEncoderParms(VIDEOMODE_1080I_CHROMA);
  record.rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, 131072);
  if (!BootEncoder(chroma, record)) {
    state.SkipWithError("chroma chip did not boot");
    return;
  }
  record.videoMode = VIDEOMODE_1080I_LUMA;
  if (!BootEncoder(luma, record)) {
    state.SkipWithError("luma chip did not boot");
    return;
  }
  PullPicture(chromaDriver);
  PullPicture(lumaDriver);
  const Totals c0 = TotalsOf(chroma), l0 = TotalsOf(luma);
  const auto start = testing::Clock::now();
  std::int64_t fields = 0;
  for (auto _ : state) {
    if (!PullPicture(chromaDriver) || !PullPicture(lumaDriver)) {
      state.SkipWithError("no field pair");
      return;
    }
    ++fields;
  }
  const double seconds = std::chrono::duration<double>(testing::Clock::now() - start).count();
  const Totals c1 = TotalsOf(chroma), l1 = TotalsOf(luma);
  // Two fields make a frame.
  const double rate = static_cast<double>(fields) / 2 / seconds;
  state.counters["frames_per_s"] = rate;
  state.counters["source_frames_per_s"] = 29.97;
  state.counters["shortfall_pct"] = rate < 29.97 ? 100.0 * (1 - rate / 29.97) : 0;
  state.counters["skipped_fields"] = (c1.skipped - c0.skipped) + (l1.skipped - l0.skipped);
  const double busy = (c1.busy - c0.busy) + (l1.busy - l0.busy);
  state.counters["outside_openjpeg_pct"] =
      100.0 * (1.0 - ((c1.codec - c0.codec) + (l1.codec - l0.codec)) / busy);
}
BENCHMARK(Hd1080iTwoChips)->Iterations(240)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace board

BENCHMARK_MAIN();

// Live NTSC capture through the driver's capture filter with its default parameters, on the simulated board:
// fields delivered per second against the 59.94 of the source ("fields_per_second",
// "target_fields_per_second") and the processor time per field outside the chips' encoding
// ("cpu_us_per_field"): the CPU time of the threads that the boot of the driver started (the class driver's
// processing thread, the interrupt and DPC threads, the transfer engine's workers), per delivered field. The
// chip models' threads (made with the board before the boot, and the firmware and codec threads of the
// capture) are left out; the caller's own thread, which collects the samples, is counted apart
// ("caller_us_per_field").

#include <benchmark/benchmark.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Include/DataRanges.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace tressil {
namespace {

std::vector<pid_t> ThreadIds() {
  std::vector<pid_t> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
  return ids;
}

// The CPU time of one thread of this process (Linux's per-thread CPU clock id of a thread id).
double ThreadCpuSeconds(pid_t tid) {
  const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6);
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

double CpuSeconds(const std::vector<pid_t>& threads) {
  double seconds = 0;
  for (pid_t tid : threads) seconds += ThreadCpuSeconds(tid);
  return seconds;
}

void LiveNtscCapture(benchmark::State& state) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "tressil-live-capture-bench";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "work");
  setenv("ZTC_SYSTEM_ROOT", root.c_str(), 1);
  testing::WriteFirmwareFile("encType2.kel", testing::RawEncoderImage());
  ztc::ks::BootConfiguration configuration;
  configuration.driverImage = ztc::testing::BinaryDir() / "libTressil.so";
  configuration.serviceName = "TRESSIL";
  auto board = std::make_shared<board::EvaluationBoard>(
      board::BoardConfig::ForVariant(board::BoardVariant::TwoChipSd), board::DefaultChipFactory());
  configuration.devices = [&board] { return std::vector<std::shared_ptr<hw::IPciDevice>>{std::move(board)}; };
  ztc::ks::SetBootConfiguration(configuration);
  const std::vector<pid_t> beforeBoot = ThreadIds();
  ztc::ks::EnumerateFilters();
  ztc::ks::KsHandle filter = 0, pin = 0;
  const KS_DATAFORMAT_VIDEOINFOHEADER2 format =
      FormatOfRange(MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed));
  if (ztc::ks::OpenFilter(0, 0, &filter) != STATUS_SUCCESS ||
      ztc::ks::CreatePin(filter, 0, &format.DataFormat, &pin) != STATUS_SUCCESS) {
    state.SkipWithError("the capture did not start");
    return;
  }
  std::vector<pid_t> outside;
  for (pid_t tid : ThreadIds())
    if (std::find(beforeBoot.begin(), beforeBoot.end(), tid) == beforeBoot.end()) outside.push_back(tid);
  const pid_t caller = static_cast<pid_t>(syscall(SYS_gettid));
  if (ztc::ks::SetPinState(pin, KSSTATE_RUN) != STATUS_SUCCESS) {
    state.SkipWithError("the capture did not start");
    return;
  }
  std::vector<UCHAR> buffer(0x1FFFF0);
  ztc::ks::FrameInfo info;
  // The first fields come before the chip has settled; the measure starts after them.
  for (int n = 0; n < 5; ++n)
    ztc::ks::CollectFrame(pin, buffer.data(), static_cast<ULONG>(buffer.size()), &info, 3000);
  const auto start = std::chrono::steady_clock::now();
  const double cpuBefore = CpuSeconds(outside);
  const double callerBefore = ThreadCpuSeconds(caller);
  double fields = 0, empty = 0;
  for (auto _ : state) {
    if (ztc::ks::CollectFrame(pin, buffer.data(), static_cast<ULONG>(buffer.size()), &info, 3000) !=
        STATUS_SUCCESS) {
      state.SkipWithError("no field");
      break;
    }
    ++fields;
    if (info.dataUsed == 0) ++empty;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double used = CpuSeconds(outside) - cpuBefore;
  const double callerUsed = ThreadCpuSeconds(caller) - callerBefore;
  state.counters["fields_per_second"] = seconds > 0 ? fields / seconds : 0;
  state.counters["target_fields_per_second"] = 59.94;
  state.counters["empty_fields"] = empty;
  state.counters["cpu_us_per_field"] = fields > 0 ? used / fields * 1e6 : 0;
  state.counters["caller_us_per_field"] = fields > 0 ? callerUsed / fields * 1e6 : 0;
  state.counters["driver_threads"] = static_cast<double>(outside.size());
  ztc::ks::CloseHandle(pin);
  ztc::ks::CloseHandle(filter);
  ztc::ks::ShutdownDevices();
  std::filesystem::remove_all(root);
}

BENCHMARK(LiveNtscCapture)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tressil

BENCHMARK_MAIN();

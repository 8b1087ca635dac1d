// The driver's own cost per captured field on the simulated board, with the chip's encoding taken out: the
// chips code their first field and then resend that code-stream (of the size the settings give) behind each
// field's own header, so no coding load runs beside the driver. Cost is processor time, not wall time, per
// field, summed over the threads that do the driver's work:
// - "queue_us": the capture pin's Process routine (clone, request, queueing) on the class driver's thread;
// - "worker_us": the transfer worker's time per request (header read, DMA set-up, completion, time stamp)
//   less the time it spends waiting for the chip: polls of an empty FIFO, the wait for the DMA engine, for a
//   port slot or a channel, and chip restarts (TransferEngine::ServiceTimes);
// - "isr_us" and "dpc_us": the processor time inside the interrupt service routine and the DPC
//   (ztc::kernel::DispatchTimes).
// "driver_us_per_field" is their sum, against the budget of 2% of an NTSC field time (166.8 us of 16.68 ms).
// For comparison, "isr_thread_us" and "dpc_thread_us" are the whole processor time of the kernel's interrupt
// and DPC threads, which adds the kernel's putting them to sleep and waking them for each interrupt (the DPC
// that the service routine queues runs on the interrupt thread; the DPC thread serves other DPCs).
// Every register access is a call into the board model and every hand-over between threads a system call
// (a futex wake of the thread waited for) here, so the figure is above what the same work costs on the real
// board. A field takes about four such hand-overs (the DMA engine's start, the interrupt, the worker, the
// frame's reader); "ThreadWake" measures what one costs the thread that wakes another here.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Driver/Device/BoardDevice.h"
#include "Driver/Logic/ModeWord.h"
#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Driver/tests/TransferTestDriver.h"
#include "Include/DataRanges.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Kernel/Interrupts.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace tressil {
namespace {

// The ids of this process's threads that carry the name.
std::vector<pid_t> ThreadsNamed(const std::string& name) {
  std::vector<pid_t> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(entry.path() / "comm"), comm);
    if (comm == name) ids.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
  }
  return ids;
}

// The processor time of threads of this process (Linux's per-thread CPU clock id of a thread id), in ns.
double CpuNanoseconds(const std::vector<pid_t>& threads) {
  double total = 0;
  for (pid_t tid : threads) {
    const auto clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6);
    timespec now{};
    if (clock_gettime(clock, &now) == 0) total += static_cast<double>(now.tv_sec) * 1e9 + now.tv_nsec;
  }
  return total;
}

struct tDriverTimes {
  double queue = 0;
  double worker = 0;
  double waits = 0;
  double requests = 0;
  double isr = 0;
  double dpc = 0;
  double isrThread = 0;
  double dpcThread = 0;
};

tDriverTimes Sample(const testing::tTransferTestReport& report, TransferEngine& engine,
                    const std::vector<pid_t>& isr, const std::vector<pid_t>& dpc) {
  const TransferEngine::tServiceTimes times = engine.ServiceTimes();
  tDriverTimes sample;
  sample.queue = static_cast<double>(report.processNanoseconds.load());
  sample.worker = static_cast<double>(times.serveNanoseconds);
  sample.waits = static_cast<double>(times.waitNanoseconds);
  sample.requests = static_cast<double>(times.requests);
  const ztc::kernel::tDispatchTimes dispatch = ztc::kernel::DispatchTimes();
  sample.isr = static_cast<double>(dispatch.serviceNanoseconds);
  sample.dpc = static_cast<double>(dispatch.dpcNanoseconds);
  sample.isrThread = CpuNanoseconds(isr);
  sample.dpcThread = CpuNanoseconds(dpc);
  return sample;
}

void CaptureFields(benchmark::State& state) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "tressil-transfer-bench";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "work");
  setenv("ZTC_SYSTEM_ROOT", root.c_str(), 1);
  setenv("ZTC_TEST_FUNCTION", std::to_string(state.range(0)).c_str(), 1);
  setenv("ZTC_TEST_KEEP_HEADER", "1", 1);
  testing::WriteFirmwareFile("encType2.kel", testing::RawEncoderImage());
  const board::BoardVariant variant =
      state.range(0) == kFunctionCaptureNtsc ? board::BoardVariant::TwoChipSd : board::BoardVariant::HdModule;
  constexpr const char* kDriverImage = "libtressil_transfer_test_driver.so";
  board::BoardConfig config = board::BoardConfig::ForVariant(variant);
  for (board::ChipConfig& chip : config.chips) chip.reuseCodeStreams = true;
  testing::BootOnBoards({config}, kDriverImage);
  ztc::ks::EnumerateFilters();
  void* module = dlopen((ztc::testing::BinaryDir() / kDriverImage).c_str(), RTLD_NOW | RTLD_NOLOAD);
  auto reportOf =
      module == nullptr
          ? nullptr
          : reinterpret_cast<testing::tTransferTestReport* (*)()>(dlsym(module, "TransferTestReport"));
  ztc::ks::KsHandle filter = 0, pin = 0;
  const KS_DATAFORMAT_VIDEOINFOHEADER2 format =
      FormatOfRange(MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed));
  if (reportOf == nullptr || ztc::ks::OpenFilter(0, 0, &filter) != STATUS_SUCCESS ||
      ztc::ks::CreatePin(filter, 0, &format.DataFormat, &pin) != STATUS_SUCCESS ||
      ztc::ks::SetPinState(pin, KSSTATE_RUN) != STATUS_SUCCESS) {
    state.SkipWithError("the capture did not start");
    return;
  }
  testing::tTransferTestReport& report = *reportOf();
  TransferEngine& engine = report.device->Engine();
  engine.MeasureServiceTimes(true);
  ztc::kernel::MeasureDispatchTimes(true);
  std::vector<UCHAR> buffer(0x1FFFF0);
  ztc::ks::FrameInfo info;
  // The first fields come while the chips code their first pictures; the measure starts after them.
  for (int n = 0; n < 8; ++n)
    ztc::ks::CollectFrame(pin, buffer.data(), static_cast<ULONG>(buffer.size()), &info, 3000);
  const std::vector<pid_t> isr = ThreadsNamed(ztc::kernel::kInterruptThreadName);
  const std::vector<pid_t> dpc = ThreadsNamed(ztc::kernel::kDpcThreadName);
  const tDriverTimes before = Sample(report, engine, isr, dpc);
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
  const tDriverTimes after = Sample(report, engine, isr, dpc);
  const double requests = after.requests - before.requests;
  auto perField = [fields](double nanoseconds) { return fields > 0 ? nanoseconds / fields / 1000.0 : 0; };
  const double queue = perField(after.queue - before.queue);
  // Per request served, the worker's own time; requests and fields differ only by the ones in flight.
  const double worker =
      requests > 0 ? ((after.worker - before.worker) - (after.waits - before.waits)) / requests / 1000.0 : 0;
  const double isrUs = perField(after.isr - before.isr);
  const double dpcUs = perField(after.dpc - before.dpc);
  state.counters["queue_us"] = queue;
  state.counters["worker_us"] = worker;
  state.counters["isr_us"] = isrUs;
  state.counters["dpc_us"] = dpcUs;
  state.counters["driver_us_per_field"] = queue + worker + isrUs + dpcUs;
  state.counters["budget_us"] = 166.8;
  state.counters["isr_thread_us"] = perField(after.isrThread - before.isrThread);
  state.counters["dpc_thread_us"] = perField(after.dpcThread - before.dpcThread);
  state.counters["empty_fields"] = empty;
  if (isr.empty()) state.SkipWithError("the interrupt thread was not found");
  ztc::ks::CloseHandle(pin);
  ztc::ks::CloseHandle(filter);
  ztc::ks::ShutdownDevices();
  if (module != nullptr) dlclose(module);
  std::filesystem::remove_all(root);
}

// The processor time a thread spends waking another one that has slept on a condition variable for the
// argument's microseconds (a field time), as each hand-over between the threads of a field does
// ("waker_us_per_wake").
void ThreadWake(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t posted = 0, seen = 0;
  bool stop = false;
  std::thread sleeper([&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || posted != seen; });
      if (stop) return;
      seen = posted;
      changed.notify_all();
    }
  });
  double wakes = 0, nanoseconds = 0;
  for (auto _ : state) {
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    {
      std::lock_guard lock(mutex);
      ++posted;
    }
    changed.notify_all();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    nanoseconds += static_cast<double>(after.tv_sec - before.tv_sec) * 1e9 + (after.tv_nsec - before.tv_nsec);
    ++wakes;
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return seen == posted; });
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::microseconds(state.range(0)));  // the sleeper is asleep again
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  sleeper.join();
  state.counters["waker_us_per_wake"] = wakes > 0 ? nanoseconds / wakes / 1000.0 : 0;
}

BENCHMARK(ThreadWake)->Arg(16683)->Iterations(120)->Unit(benchmark::kMicrosecond);

BENCHMARK(CaptureFields)
    ->Arg(kFunctionCaptureNtsc)
    ->Arg(kFunctionCapture1080)
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tressil

BENCHMARK_MAIN();

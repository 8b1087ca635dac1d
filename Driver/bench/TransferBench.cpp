// The driver's own cost per captured field on the simulated board: request queueing, header read, DMA
// set-up, completion and time stamp, that is the workers' processor time per request less what they spend
// polling for the chip (whose encoding runs on its own threads) and waiting for the DMA engine. Reported as
// the counter "driver_us_per_field"; the budget is 2% of an NTSC field time (166.8 us of 16.68 ms). Every
// register access is a call into the board model, so the figure is above what real registers would cost.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Driver/BoardDevice.h"
#include "Driver/ModeWord.h"
#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Driver/tests/TransferTestDriver.h"
#include "Include/DataRanges.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace tressil {
namespace {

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
  ztc::ks::BootConfiguration configuration;
  configuration.driverImage = ztc::testing::BinaryDir() / "libtressil_transfer_test_driver.so";
  configuration.serviceName = "TRESSIL";
  configuration.devices = [variant] {
    return std::vector<std::shared_ptr<hw::IPciDevice>>{std::make_shared<board::EvaluationBoard>(
        board::BoardConfig::ForVariant(variant), board::DefaultChipFactory())};
  };
  ztc::ks::SetBootConfiguration(configuration);
  ztc::ks::EnumerateFilters();
  void* module = dlopen(configuration.driverImage.c_str(), RTLD_NOW | RTLD_NOLOAD);
  auto reportOf =
      module == nullptr
          ? nullptr
          : reinterpret_cast<testing::tTransferTestReport* (*)()>(dlsym(module, "TransferTestReport"));
  ztc::ks::KsHandle filter = 0, pin = 0;
  const KS_DATARANGE_VIDEO2 range = MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed);
  KS_DATAFORMAT_VIDEOINFOHEADER2 format{};
  format.DataFormat = range.DataRange;
  format.DataFormat.FormatSize = sizeof(format);
  format.VideoInfoHeader2 = range.VideoInfoHeader;
  if (reportOf == nullptr || ztc::ks::OpenFilter(0, 0, &filter) != STATUS_SUCCESS ||
      ztc::ks::CreatePin(filter, 0, &format.DataFormat, &pin) != STATUS_SUCCESS ||
      ztc::ks::SetPinState(pin, KSSTATE_RUN) != STATUS_SUCCESS) {
    state.SkipWithError("the capture did not start");
    return;
  }
  TransferEngine& engine = reportOf()->device->Engine();
  std::vector<UCHAR> buffer(0x1FFFF0);
  ztc::ks::FrameInfo info;
  ztc::ks::CollectFrame(pin, buffer.data(), static_cast<ULONG>(buffer.size()), &info, 3000);
  const TransferEngine::tServiceTimes before = engine.ServiceTimes();
  for (auto _ : state) {
    if (ztc::ks::CollectFrame(pin, buffer.data(), static_cast<ULONG>(buffer.size()), &info, 3000) !=
        STATUS_SUCCESS) {
      state.SkipWithError("no field");
      break;
    }
  }
  const TransferEngine::tServiceTimes after = engine.ServiceTimes();
  const double requests = static_cast<double>(after.requests - before.requests);
  const double own = static_cast<double>((after.serveNanoseconds - before.serveNanoseconds) -
                                         (after.waitNanoseconds - before.waitNanoseconds));
  state.counters["driver_us_per_field"] = requests > 0 ? own / requests / 1000.0 : 0;
  state.counters["budget_us"] = 166.8;
  ztc::ks::CloseHandle(pin);
  ztc::ks::CloseHandle(filter);
  ztc::ks::ShutdownDevices();
  if (module != nullptr) dlclose(module);
  std::filesystem::remove_all(root);
}

BENCHMARK(CaptureFields)
    ->Arg(kFunctionCaptureNtsc)
    ->Arg(kFunctionCapture1080)
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tressil

BENCHMARK_MAIN();

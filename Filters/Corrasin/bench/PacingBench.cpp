// Delivery rate of the stream file source: a stream file played into a recording sink in a graph; the
// counters give the median interval between deliveries against the nominal one and the 99th percentile of
// the intervals' deviation from it, in microseconds.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "Filters/Common/NrwHeader.h"
#include "Filters/Common/StreamFile.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/Testing/GraphTestFilters.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/OleString.h"
#include "Platform/DirectShow/CFilterGraph.h"
#include "Platform/DirectShow/DirectShow.h"

namespace {

// The initialiser of the static runs once, on the first call, so the directory is made and
// ZTC_SYSTEM_ROOT set a single time; later calls only return the same path. The process id in the
// name keeps concurrent runs apart.
std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    auto root = std::filesystem::temp_directory_path() / ("ztc_pacing_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    setenv("ZTC_SYSTEM_ROOT", root.c_str(), 1);
    return root;
  }();
  return folder;
}

// Looks for the plugin in the bin directory beside the executable's own directory: /x/bench/run
// loads /x/bin/Corrasin.so. A library that does not load, a missing entry point and a failed
// registration all come back as false.
bool RegisterCorrasin() {
  void* plugin = dlopen(
      (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "Corrasin.so")
          .c_str(),
      RTLD_NOW | RTLD_LOCAL);
  auto entry = plugin ? reinterpret_cast<HRESULT (*)()>(dlsym(plugin, "DllRegisterServer")) : nullptr;
  return entry && SUCCEEDED(entry());
}

// A stream file of `count` records of about 40 KB with NRW Headers of the video mode.
std::filesystem::path MakeStreamFile(BYTE videoMode, int count) {
  // One file per video mode; a second call for the same mode overwrites the first file.
  const auto path = Folder() / ("mode" + std::to_string(videoMode) + ".bin");
  std::ofstream out(path, std::ios::binary);
  const tStreamFileHeader header = MakeCompressedStreamFileHeader(videoMode);
  // The file header takes 8 bytes on disk, and the first record follows directly at offset 8.
  out.write(reinterpret_cast<const char*>(&header), 8);
  std::vector<BYTE> payload(40000, 0x5A);
  // FF 4F is the marker that starts a JPEG 2000 code-stream; the rest is filler, as the recording
  // sink decodes nothing.
  payload[0] = 0xFF;
  payload[1] = 0x4F;
  for (int i = 0; i < count; ++i) {
    const tNrwHeader nrw = MakeNrwHeader(static_cast<DWORD>(i), videoMode, payload);
    // The record's length comes from the NRW header, so that one is built first although it is
    // written second.
    const tSampleRecordHeader record = MakeSampleRecordHeader(static_cast<DWORD>(nrw.SegmentSize()));
    out.write(reinterpret_cast<const char*>(&record), sizeof record);
    out.write(reinterpret_cast<const char*>(&nrw), sizeof nrw);
    out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
  }
  return path;
}

void DeliveryInterval(benchmark::State& state) {
  const BYTE videoMode = static_cast<BYTE>(state.range(0));
  const int rate = static_cast<int>(state.range(1));
  const std::size_t samples = static_cast<std::size_t>(state.range(2));
  Folder();  // the system root of the run, before anything is registered
  if (!RegisterCorrasin()) {
    state.SkipWithError("Corrasin.so could not be registered");
    return;
  }
  // Ten records are far fewer than the samples asked for, so the source has to loop: 301
  // deliveries take thirty passes and one record more.
  const auto file = MakeStreamFile(videoMode, 10);
  std::vector<double> intervals;
  for (auto _ : state) {
    IGraphBuilder* builder = nullptr;
    CFilterGraph::Create(IID_IGraphBuilder, reinterpret_cast<void**>(&builder));
    IMediaControl* control = nullptr;
    builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    IBaseFilter* source = nullptr;
    if (FAILED(CoCreateInstance(CLSID_StreamFileSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&source)))) {
      state.SkipWithError("Corrasin could not be created");
      return;
    }
    IFileSourceFilter* load = nullptr;
    source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
    load->Load(com::ToOleString(file.string()).c_str(), nullptr);
    auto* sink = filters_testing::RecordingSink::Make();
    builder->AddFilter(source, u"Source");
    builder->AddFilter(sink, u"Sink");
    IPin* out = nullptr;
    source->FindPin(u"Out", &out);
    // The null media type leaves the two pins to agree on one themselves.
    builder->ConnectDirect(out, sink->InputPin(), nullptr);
    control->Run();
    // Each case asks for about five seconds of play (300 samples at 60 a second), well inside the
    // limit of 60000 ms. After a timeout the run goes on with what arrived, which shows as a low
    // "intervals" counter.
    sink->WaitForSamples(samples + 1, 60000);
    control->Stop();
    // Taken after Stop. 301 deliveries give 299 intervals; dividing by 10 turns arrival times in
    // 100 ns units into microseconds.
    const auto received = sink->Samples();
    // The first delivery is not paced against anything: intervals from the second on.
    for (std::size_t i = 2; i < received.size(); ++i)
      intervals.push_back(static_cast<double>(received[i].arrival - received[i - 1].arrival) / 10.0);
    out->Release();
    sink->Release();
    load->Release();
    source->Release();
    control->Release();
    builder->Release();
  }
  // Microseconds per picture: 60 a second gives 16666.7, 25 gives 40000.
  const double nominal = 1e6 / rate;
  std::vector<double> sorted = intervals;
  std::sort(sorted.begin(), sorted.end());
  std::vector<double> deviation;
  for (double v : intervals) deviation.push_back(std::fabs(v - nominal));
  std::sort(deviation.begin(), deviation.end());
  state.counters["nominal_us"] = nominal;
  // With an even count this is the upper of the two middle values; no intervals at all give 0.
  state.counters["median_us"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  // The index rounds down and so stays inside the vector: 299 deviations give 299 * 99 / 100 =
  // 296, the third largest.
  state.counters["p99_deviation_us"] = deviation.empty() ? 0 : deviation[deviation.size() * 99 / 100];
  state.counters["intervals"] = static_cast<double>(intervals.size());
}
// (video mode, nominal rate, samples)
BENCHMARK(DeliveryInterval)
    ->Args({0, 60, 300})
    ->Args({1, 50, 250})
    ->Args({8, 30, 150})
    ->Args({9, 25, 125})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// All cases run in this one process and share the folder.
BENCHMARK_MAIN();

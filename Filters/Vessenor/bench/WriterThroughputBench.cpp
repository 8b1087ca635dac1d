// The writer's recording speed against plain sequential writes of the same samples to the same folder,
// side by side in one run: every iteration records a burst of samples through the writer's input pin and
// writes the same bytes with POSIX write calls, and the counters give both rates and their ratio.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Filters/Common/StreamFile.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/OleString.h"
#include "Platform/DirectShow/DirectShow.h"
#include "Platform/Files/SystemRoot.h"

namespace {

// A sample of fixed bytes; only what the writer reads is served.
class BenchSample final : public IMediaSample {
 public:
  explicit BenchSample(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The sample lives on the benchmark's stack, so the reference counts are constant and Release
  // deletes nothing.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // The same buffer is handed out at each call, so one sample can be delivered many times in a
  // burst.
  HRESULT GetPointer(BYTE** buffer) override {
    *buffer = bytes_.data();
    return S_OK;
  }
  LONG GetSize() override { return static_cast<LONG>(bytes_.size()); }
  HRESULT GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
  HRESULT SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
  HRESULT IsSyncPoint() override { return S_FALSE; }
  HRESULT SetSyncPoint(BOOL) override { return E_NOTIMPL; }
  HRESULT IsPreroll() override { return S_FALSE; }
  HRESULT SetPreroll(BOOL) override { return E_NOTIMPL; }
  LONG GetActualDataLength() override { return static_cast<LONG>(bytes_.size()); }
  HRESULT SetActualDataLength(LONG) override { return E_NOTIMPL; }
  HRESULT GetMediaType(AM_MEDIA_TYPE**) override { return S_FALSE; }
  HRESULT SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT IsDiscontinuity() override { return S_FALSE; }
  HRESULT SetDiscontinuity(BOOL) override { return E_NOTIMPL; }
  HRESULT GetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT SetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }

 private:
  std::vector<BYTE> bytes_;
};

std::filesystem::path Folder() {
  // The static initializer runs once per process, and the process id keeps parallel runs in
  // separate folders. ZTC_SYSTEM_ROOT has to be set before the plug-in registers itself, which is
  // why the benchmark calls Folder before MakeWriter.
  static const std::filesystem::path folder = [] {
    auto root = std::filesystem::temp_directory_path() / ("ztc_writer_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    setenv("ZTC_SYSTEM_ROOT", root.c_str(), 1);
    return root;
  }();
  return folder;
}

IBaseFilter* MakeWriter() {
  // The plug-in is looked for relative to the executable: for /build/bench/program it is
  // /build/bin/Vessenor.so. The handle stays open, because the writer's code lives in the library.
  void* plugin = dlopen(
      (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "Vessenor.so")
          .c_str(),
      RTLD_NOW | RTLD_LOCAL);
  if (!plugin) return nullptr;
  auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(plugin, "DllRegisterServer"));
  if (!registerServer || FAILED(registerServer())) return nullptr;
  // Stays null when the creation fails, and the caller tests for that.
  IBaseFilter* writer = nullptr;
  CoCreateInstance(CLSID_StreamFileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                   reinterpret_cast<void**>(&writer));
  return writer;
}

void WriterAgainstPlainWrites(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  // Samples of 16 KiB give 2048 per burst and samples of 614400 bytes give 54, as the division
  // rounds down. The minimum of 8 matters only for samples above 4 MiB.
  const int burst = static_cast<int>(std::max<std::size_t>(8, (32u << 20) / size));  // about 32 MiB a burst
  const auto folder = Folder();
  IBaseFilter* writer = MakeWriter();
  if (!writer) {
    state.SkipWithError("Vessenor.so could not be loaded");
    return;
  }
  IFileSinkFilter* sink = nullptr;
  writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
  const auto recorded = folder / "recorded.bin";
  // Without a name Run would open no file, and the benchmark would time dropped samples.
  sink->SetFileName(com::ToOleString(recorded.string()).c_str(), nullptr);
  IPin* pin = nullptr;
  writer->FindPin(u"Input", &pin);
  IMemInputPin* input = nullptr;
  pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));

  std::vector<BYTE> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 31);
  // These four bytes make the sample start like an NRW Header, so the writer takes the compressed
  // branch and does not ask an upstream filter, which does not exist here.
  bytes[0] = bytes[1] = bytes[2] = 0xFF;
  bytes[3] = 0xF0;
  BenchSample sample(bytes);
  // The writer adds record headers and strips nothing by default, so the plain file gets the same
  // header before each sample. Only the writer's 8-byte stream header has no counterpart there.
  const tSampleRecordHeader record = MakeSampleRecordHeader(static_cast<DWORD>(size));

  double writerSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    using clock = std::chrono::steady_clock;
    // Run and Stop are inside the timed span, so creating, preallocating and truncating the file
    // count against the writer, as open and close count against the plain writes.
    auto t0 = clock::now();
    writer->Run(0);
    // The pin is not connected; Receive can be called directly because it checks only that the
    // file is open.
    for (int i = 0; i < burst; ++i) input->Receive(&sample);
    writer->Stop();
    auto t1 = clock::now();
    const int fd = ::open((folder / "plain.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int i = 0; i < burst; ++i) {
      // Two writes per sample mirror the writer, which writes the record header and the payload
      // separately.
      benchmark::DoNotOptimize(::write(fd, &record, sizeof record));
      benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    }
    ::close(fd);
    auto t2 = clock::now();
    writerSeconds += std::chrono::duration<double>(t1 - t0).count();
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  // Counts samples and their record headers over all iterations; the few bytes of stream header
  // per run are left out.
  const double total = static_cast<double>(burst) * (size + sizeof record) * state.iterations();
  state.counters["writer_MiBps"] = total / writerSeconds / (1 << 20);
  state.counters["plain_MiBps"] = total / plainSeconds / (1 << 20);
  // Both sides write the same counted bytes, so the speed ratio is the inverse ratio of the times:
  // 2 s for the writer against 1 s for the plain writes gives 0.5.
  state.counters["writer_to_plain"] = plainSeconds / writerSeconds;
  input->Release();
  pin->Release();
  sink->Release();
  writer->Release();
}
// Real time is used because much of the work is waiting for the disk, which CPU time would not
// show.
BENCHMARK(WriterAgainstPlainWrites)
    ->Arg(16 << 10)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(614400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

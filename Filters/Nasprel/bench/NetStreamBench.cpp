// Loopback throughput of the network stream: the network sender filter in a second process (the tests'
// sending program, samples back to back), the receiver's datagram path in this one (the network source's
// receive loop: a UDP socket with its 0x20000-byte buffer, the datagram intake and reassembly).
//
// Counters: MBps, the rate of whole frames delivered; lost_frames, frames that did not arrive whole;
// board_1080i_MBps, the largest 1080i stream the board gives (every field filling the 614400-byte sample
// buffer, 59.94 fields a second); recv_cpu_ms_per_MB and send_cpu_ms_per_MB, CPU time per megabyte on
// either side (the sender's includes its pacing wait after every datagram).
//   Arguments: packet size, bytes per frame (a 1080i chroma and luma sample), gap between frames in ms.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <time.h>

#include <chrono>
#include <filesystem>

#include "Filters/Common/NetProtocol.h"
#include "Filters/Nasprel/tests/ChildProcess.h"
#include "Filters/Nasprel/tests/NetPortLock.h"
#include "Filters/Nasprel/tests/NetTestSamples.h"
#include "Filters/Ostrelle/NetDatagramIntake.h"
#include "Platform/Com/Unknown.h"
#include "Platform/Net/Socket.h"

namespace {

using namespace net_testing;

constexpr BYTE kMode = 3;
constexpr int kFrames = 120;
constexpr double kBoard1080iBytesPerSecond = 614400.0 * 60000.0 / 1001.0;

// The sending program lands in bin/ beside the bench/ folder of this program.
std::string SenderProgram() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" /
          "nasprel_test_sender")
      .string();
}

// A system root of its own with the sender registered, for the sending program to create it by class id.
bool PrepareSystemRoot() {
  static const bool ready = [] {
    std::string root = (std::filesystem::temp_directory_path() / "ztc-bench-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) return false;
    setenv("ZTC_SYSTEM_ROOT", root.c_str(), 1);
    const auto plugin = std::filesystem::path(SenderProgram()).parent_path() / "Nasprel.so";
    void* module = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer")) : nullptr;
    return entry != nullptr && entry() == S_OK;
  }();
  return ready;
}

long long ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

long long ChildCpu(ChildProcess& child) {
  child.Send("cpu");
  const std::string line = child.ReadLine();
  return line.rfind("cpu ", 0) == 0 ? std::stoll(line.substr(4)) : 0;
}

void BM_LoopbackStream(benchmark::State& state) {
  const int packetSize = static_cast<int>(state.range(0));
  const std::size_t frameBytes = static_cast<std::size_t>(state.range(1));
  const int gapMs = static_cast<int>(state.range(2));
  // StreamSample adds up to 6 x 911 bytes to the payload, split between chroma and luma.
  const std::size_t payload = frameBytes - 6 * 911 - 32;
  if (!PrepareSystemRoot()) {
    state.SkipWithError("the sender could not be registered");
    return;
  }
  NetPortLock ports;
  AfxSocketInit();
  double bytes = 0, seconds = 0, lost = 0, receiveCpu = 0, sendCpu = 0;
  for (auto _ : state) {
    ChildProcess sender(SenderProgram(),
                        {std::to_string(kMode), std::to_string(kFrames), std::to_string(payload),
                         std::to_string(gapMs), std::to_string(packetSize)});
    if (sender.ReadLine() != "running") {
      state.SkipWithError("the sending program did not start");
      return;
    }
    CSocket datagrams, control;
    datagrams.Create(kNetDataPort, SOCK_DGRAM);
    const int receiveBuffer = kNetReceiveBufferSize;
    datagrams.SetSockOpt(SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const int timeout = 500;
    datagrams.SetSockOpt(SO_RCVTIMEO, &timeout, sizeof timeout);
    control.Create();
    control.Connect("127.0.0.1", kNetControlPort);
    BYTE announcement[5];
    control.Receive(announcement, 5);
    NetDatagramIntake intake(packetSize, kMode, inet_addr("127.0.0.1"));
    std::vector<BYTE> buffer(static_cast<std::size_t>(packetSize) + 1);

    const long long sendCpuBefore = ChildCpu(sender);
    sender.Send("go");
    int completed = 0, dropped = 0;
    double frameBytesReceived = 0;
    std::chrono::steady_clock::time_point first{}, last{};
    const long long cpuBefore = ThreadCpuNs();
    while (completed + dropped < kFrames) {
      sockaddr_in from{};
      int fromLength = sizeof from;
      const int n = datagrams.ReceiveFrom(buffer.data(), static_cast<int>(buffer.size()),
                                          reinterpret_cast<SOCKADDR*>(&from), &fromLength);
      if (n == SOCKET_ERROR) {
        if (CAsyncSocket::GetLastError() == WSAEMSGSIZE) continue;
        break;  // nothing for a while: the rest was lost
      }
      if (first == std::chrono::steady_clock::time_point{}) first = std::chrono::steady_clock::now();
      intake.Accept(std::span<const BYTE>(buffer.data(), static_cast<std::size_t>(n)), from.sin_addr.s_addr);
      if (intake.LastReassembly() == eDatagramResult::FrameCompleted) {
        ++completed;
        last = std::chrono::steady_clock::now();
        intake.Frames().WithReadyFrame(
            [&](std::span<BYTE> f) { frameBytesReceived += static_cast<double>(f.size()); });
      } else if (intake.LastReassembly() == eDatagramResult::FrameDropped) {
        ++dropped;
      }
    }
    const long long cpuAfter = ThreadCpuNs();
    const long long sendCpuAfter = ChildCpu(sender);
    control.Close();
    datagrams.Close();
    sender.Send("stop");
    sender.ReadLine();
    sender.Wait();

    const double elapsed = std::chrono::duration<double>(last - first).count();
    state.SetIterationTime(elapsed > 0 ? elapsed : 1e-9);
    bytes += frameBytesReceived;
    seconds += elapsed;
    lost += kFrames - completed;
    receiveCpu += static_cast<double>(cpuAfter - cpuBefore);
    sendCpu += static_cast<double>(sendCpuAfter - sendCpuBefore);
  }
  const double megabytes = bytes / 1e6;
  state.counters["MBps"] = seconds > 0 ? megabytes / seconds : 0;
  state.counters["lost_frames"] = lost;
  state.counters["board_1080i_MBps"] = kBoard1080iBytesPerSecond / 1e6;
  state.counters["recv_cpu_ms_per_MB"] = megabytes > 0 ? receiveCpu / 1e6 / megabytes : 0;
  state.counters["send_cpu_ms_per_MB"] = megabytes > 0 ? sendCpu / 1e6 / megabytes : 0;
}

}  // namespace

// The applications' default packet size and the sender's own; the largest 1080i sample and a smaller one;
// back to back and with gaps between frames, to find the highest rate without a lost frame.
BENCHMARK(BM_LoopbackStream)
    ->ArgsProduct({{16334, 4000}, {614400, 200000}, {0, 1, 2, 3, 5, 10, 20}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

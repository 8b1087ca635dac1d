// The sending process of the network tests: plays a stream of test samples into the network sender.
//   nasprel_test_sender <video mode> <frames> <payload bytes> <interval ms> <packet size> [stream file]
// With a stream file the stream file source plays it (paced and looping) in place of the test samples.
// Prints "running" once the graph runs (the sender listens). Reads lines on its standard input: "go" starts
// the stream, "count" prints "sent <samples the sender counted>", "cpu" prints "cpu <process CPU time in
// ns>", "stop" or the end of the input stops the graph, which prints "stopped".

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "Filters/Common/FilterMessageBox.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/StreamFilterSetup.h"
#include "Filters/Nasprel/tests/NetTestFilters.h"
#include "Filters/Nasprel/tests/NetTestSamples.h"
#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/CFilterGraph.h"
#include "Platform/DirectShow/DirectShow.h"
#include "Platform/DirectShow/FileInterfaces.h"

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  const BYTE mode = static_cast<BYTE>(std::atoi(argv[1]));
  const int frames = std::atoi(argv[2]);
  const std::size_t payload = static_cast<std::size_t>(std::atol(argv[3]));
  const int interval = std::atoi(argv[4]);
  const int packetSize = std::atoi(argv[5]);

  std::vector<std::vector<BYTE>> samples;
  for (int k = 1; k <= frames; ++k)
    samples.push_back(net_testing::StreamSample(mode, static_cast<DWORD>(k), payload));
  net_testing::SampleSource* source =
      net_testing::SampleSource::Make(net_testing::CompressedType(net_testing::HeightOfMode(mode)),
                                      std::move(samples), std::chrono::milliseconds(interval));

  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
  IBaseFilter* sender = nullptr;
  INetStreamSettings* settings = nullptr;
  IBaseFilter* upstream = source;
  IBaseFilter* fileSource = nullptr;
  if (argc > 6) {
    if (CoCreateInstance(CLSID_StreamFileSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         reinterpret_cast<void**>(&fileSource)) != S_OK)
      return 7;
    IFileSourceFilter* file = nullptr;
    fileSource->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file));
    const std::string path = argv[6];
    if (file->Load(std::u16string(path.begin(), path.end()).c_str(), nullptr) != S_OK) return 8;
    file->Release();
    upstream = fileSource;
  }
  if (CFilterGraph::Create(IID_IGraphBuilder, reinterpret_cast<void**>(&graph)) != S_OK) return 3;
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  if (CoCreateInstance(CLSID_NetStreamSender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                       reinterpret_cast<void**>(&sender)) != S_OK)
    return 4;
  sender->QueryInterface(IID_INetStreamSettings, reinterpret_cast<void**>(&settings));
  settings->SetPacketSize(packetSize);
  graph->AddFilter(upstream, u"source");
  graph->AddFilter(sender, u"sender");
  IEnumPins* pins = nullptr;
  IPin* input = nullptr;
  sender->EnumPins(&pins);
  pins->Next(1, &input, nullptr);
  pins->Release();
  IPin* output = source->OutputPin();
  if (fileSource != nullptr) {
    upstream->EnumPins(&pins);
    pins->Next(1, &output, nullptr);
    pins->Release();
  }
  if (graph->ConnectDirect(output, input, nullptr) != S_OK) return 5;
  if (fileSource != nullptr) output->Release();
  input->Release();
  if (FAILED(control->Run())) return 6;
  std::cout << "running" << std::endl;

  std::string line;
  while (std::getline(std::cin, line) && line != "stop") {
    if (line == "cpu") {
      timespec cpu{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
      std::cout << "cpu " << cpu.tv_sec * 1000000000LL + cpu.tv_nsec << std::endl;
    } else if (line == "go") {
      source->Open();
    } else if (line == "count") {
      DWORD count = 0;
      IStreamStatistics* statistics = nullptr;
      sender->QueryInterface(IID_IStreamStatistics, reinterpret_cast<void**>(&statistics));
      statistics->GetFrameCount(&count);
      statistics->Release();
      std::cout << "sent " << count << std::endl;
    }
  }
  control->Stop();
  std::cout << "stopped" << std::endl;
  settings->Release();
  sender->Release();
  control->Release();
  graph->Release();
  if (fileSource != nullptr) fileSource->Release();
  source->Release();
  return 0;
}

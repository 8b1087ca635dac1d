#include "Applications/Player/tests/PlayerFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Filters/Common/Testing/CodeStreams.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/DirectShow/OutsideFilters.h"
#include "Platform/DirectShow/VideoMixingRenderer.h"
#include "Platform/Testing/TestEnvironment.h"

namespace orvane_testing {

// ASSERT returns from this function only; the calling test goes on unless it checks for the
// failure.
void RegisterPlayerFilters(bool withSoftwareDecoder) {
  for (const char* plugin : {"Corrasin.so", "Vessenor.so", "Maltrov.so", "Ostrelle.so", "Nasprel.so"}) {
    ASSERT_EQ(ztc::testing::RegisterPlugin(plugin), S_OK) << plugin;
  }
  ASSERT_EQ(dshow::RegisterOutsideFilters(), S_OK);
  // With false, the outside filters end up unregistered, whatever was there before the call.
  if (!withSoftwareDecoder) dshow::UnregisterOutsideFilters();
}

std::vector<BYTE> MakeStreamFile(int count, BYTE videoMode) {
  return filters_testing::MakeCompressedStreamFile(count, videoMode);
}

void WriteBytes(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<BYTE> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::pair<std::string, CLSID>> FiltersOf(IFilterGraph* graph) {
  std::vector<std::pair<std::string, CLSID>> filters;
  CComPtr<IEnumFilters> all;
  if (!graph || FAILED(graph->EnumFilters(&all)) || !all) return filters;
  for (;;) {
    CComPtr<IBaseFilter> filter;
    ULONG fetched = 0;
    if (all->Next(1, &filter, &fetched) != S_OK || !filter) break;
    FILTER_INFO info{};
    filter->QueryFilterInfo(&info);
    // QueryFilterInfo adds a reference to the graph it returns; without this release the graph
    // would never be freed.
    if (info.pGraph) info.pGraph->Release();
    std::string name;
    // Cutting each character to one byte is enough for plain ASCII names.
    for (const OLECHAR* c = info.achName; *c; ++c) name.push_back(static_cast<char>(*c));
    CLSID clsid{};
    filter->GetClassID(&clsid);
    filters.emplace_back(name, clsid);
  }
  return filters;
}

std::vector<std::vector<BYTE>> RecentFrames(IFilterGraph* graph) {
  std::vector<std::vector<BYTE>> result;
  CComPtr<IBaseFilter> renderer;
  // A missing graph, renderer or frame interface gives an empty list, which looks the same as no
  // frames yet.
  if (!graph || FAILED(graph->FindFilterByName(u"Null", &renderer)) || !renderer) return result;
  CComPtr<IRecentVideoFrames> frames;
  if (FAILED(renderer->QueryInterface(IID_IRecentVideoFrames, reinterpret_cast<void**>(&frames))) ||
      !frames) {
    return result;
  }
  std::vector<dshow::VideoFrame> kept;
  frames->GetRecentFrames(&kept);
  // The pixel data can be moved out because the list is local and is not used again.
  for (auto& frame : kept) result.push_back(std::move(frame.data));
  return result;
}

long RenderedFrames(IFilterGraph* graph) {
  CComPtr<IBaseFilter> renderer;
  // -1 keeps a graph without a renderer apart from a renderer that has shown nothing, which gives
  // 0.
  if (!graph || FAILED(graph->FindFilterByName(u"Null", &renderer)) || !renderer) return -1;
  CComPtr<IRecentVideoFrames> frames;
  if (FAILED(renderer->QueryInterface(IID_IRecentVideoFrames, reinterpret_cast<void**>(&frames))) ||
      !frames) {
    return -1;
  }
  LONG count = 0;
  frames->GetFrameCount(&count);
  return count;
}

}  // namespace orvane_testing

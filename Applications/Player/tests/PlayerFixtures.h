#pragma once
// Fixtures of the player's tests: the stream filters and outside filters registered in the test's fresh
// system root, stream files of real code-streams, and a look into a built graph.

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/DirectShow/DirectShow.h"

namespace orvane_testing {

// Registers Corrasin, Vessenor, Maltrov, Ostrelle, Nasprel and the outside filters.
void RegisterPlayerFilters(bool withSoftwareDecoder = true);

// A compressed stream file of `count` 64 x 48 pictures of the video mode.
std::vector<BYTE> MakeStreamFile(int count, BYTE videoMode = 0);
void WriteBytes(const std::filesystem::path& path, const std::vector<BYTE>& bytes);
std::vector<BYTE> ReadBytes(const std::filesystem::path& path);

// The class ids of the filters in the graph, by their names in the graph.
std::vector<std::pair<std::string, CLSID>> FiltersOf(IFilterGraph* graph);

// Frames a video mixing renderer named "Null" in the graph has received; -1 without one.
long RenderedFrames(IFilterGraph* graph);
// The newest frames that renderer keeps, oldest first.
std::vector<std::vector<BYTE>> RecentFrames(IFilterGraph* graph);

}  // namespace orvane_testing

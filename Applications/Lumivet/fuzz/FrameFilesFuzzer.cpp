// Two-segment samples of any content through the split, the progression test and the merge: every scan and
// copy stays inside the sample, and a merge holds exactly the parts it describes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Applications/Lumivet/FrameFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> sample(data, data + size);
  std::vector<BYTE> luma = sample;
  std::size_t lumaLength = luma.size();
  lumivet::SkipToSecondSegment(luma.data(), lumaLength);
  if (lumaLength > sample.size()) std::abort();
  luma.resize(lumaLength);  // exact size, so that any read past the segment is caught
  const std::size_t chromaLength =
      lumivet::FindSecondHeader(sample.data(), sample.size()).value_or(sample.size());
  if (chromaLength > sample.size()) std::abort();
  std::vector<BYTE> chroma(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(chromaLength));
  lumivet::IsComponentProgression(luma.data(), luma.size());
  const auto merged = lumivet::BuildMergedJp2(luma.data(), luma.size(), chroma.data(), chroma.size());
  if (merged && merged->size() > lumivet::kJp2PreambleSize + luma.size() + chroma.size()) std::abort();
  return 0;
}

/*
 * Computes test pictures from their index alone and records delivered ones. The source keeps no
 * changing state, so pictures can be asked for in any order and repeated. The sink updates its
 * per-chip totals and its short history under one mutex, and hands out copies.
 */
#include "Platform/Board/VideoConnectors.h"

namespace board {

namespace {
// Eight bars of (Y, Cb, Cr): white, yellow, cyan, green, magenta, red, blue, black.
constexpr std::uint8_t kBars[8][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                      {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};
}  // namespace

BarPatternSource::BarPatternSource(VideoStandard standard, std::chrono::steady_clock::time_point epoch)
    : standard_(standard), epoch_(epoch) {}

void BarPatternSource::Picture(std::uint64_t n, VideoPicture& out) const {
  const VideoTiming timing = TimingOf(standard_);
  out.Resize(timing.width, timing.interlaced ? timing.height / 2 : timing.height);
  out.frameNumber = static_cast<std::uint32_t>(timing.interlaced ? n / 2 : n);
  out.field = timing.interlaced ? static_cast<int>(n % 2) : 0;
  // Rounding up keeps the bar index at 7 or below for widths that are not a multiple of 8. A width
  // of 1280 gives bars of 160 columns.
  const int barWidth = (timing.width + 7) / 8;
  const int shift = static_cast<int>((n * 8) % static_cast<std::uint64_t>(timing.width));
  for (int row = 0; row < out.height; ++row) {
    for (int x = 0; x < out.width; ++x) {
      const int bar = ((x + shift) % timing.width) / barWidth;
      out.y[static_cast<std::size_t>(row) * out.width + x] = kBars[bar][0];
      // Chroma has half the horizontal resolution, so one sample is stored for each pair of
      // columns.
      if (x % 2 == 0) {
        const std::size_t c = static_cast<std::size_t>(row) * (out.width / 2) + x / 2;
        out.cb[c] = kBars[bar][1];
        out.cr[c] = kBars[bar][2];
      }
    }
  }
  // Runs after the bars because it overwrites their luma. The lowest bit is leftmost: n = 5 makes
  // columns 0 and 2 bright and the other index columns dark.
  for (int bit = 0; bit < 32 && bit < out.width; ++bit) out.y[bit] = (n >> bit) & 1 ? 235 : 16;
}

void RecordingVideoSink::Deliver(int chip, int videoMode, const VideoPicture& picture) {
  std::lock_guard lock(mutex_);
  ++counts_[chip];
  recent_.push_back({chip, videoMode, picture});
  // Dropping the oldest picture bounds the memory used, while the counts go on growing.
  if (recent_.size() > kKept) recent_.erase(recent_.begin());
}

std::uint64_t RecordingVideoSink::Count(int chip) const {
  std::lock_guard lock(mutex_);
  const auto it = counts_.find(chip);
  return it == counts_.end() ? 0 : it->second;
}

std::vector<RecordingVideoSink::Delivery> RecordingVideoSink::Recent() const {
  std::lock_guard lock(mutex_);
  return recent_;
}

}  // namespace board

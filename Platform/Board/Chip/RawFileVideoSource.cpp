/*
 * Loads a file of packed 4:2:2 frames into memory and serves numbered pictures from it, repeating
 * the frames endlessly. Open accepts a file only if it holds at least one whole frame and can be
 * read; Picture then splits the interleaved samples into planes, taking every second line for
 * interlaced standards.
 */
#include "Platform/Board/Chip/RawFileVideoSource.h"

#include <fstream>
#include <iterator>

namespace board {

std::shared_ptr<RawFileVideoSource> RawFileVideoSource::Open(const std::filesystem::path& path,
                                                             VideoStandard standard,
                                                             std::chrono::steady_clock::time_point epoch) {
  const VideoTiming t = TimingOf(standard);
  const std::size_t frameBytes = static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 2;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size < frameBytes) return nullptr;
  // The division drops an incomplete last frame.
  const std::size_t frames = static_cast<std::size_t>(size / frameBytes);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> data(frames * frameBytes);
  if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
    return nullptr;
  return std::shared_ptr<RawFileVideoSource>(
      new RawFileVideoSource(standard, epoch, std::move(data), frames));
}

void RawFileVideoSource::Picture(std::uint64_t n, VideoPicture& out) const {
  const VideoTiming t = TimingOf(standard_);
  const std::uint64_t frame = t.interlaced ? n / 2 : n;
  const int field = t.interlaced ? static_cast<int>(n % 2) : 0;
  const int lines = t.interlaced ? t.height / 2 : t.height;
  out.Resize(t.width, lines);
  out.frameNumber = static_cast<std::uint32_t>(frame);
  out.field = field;
  const std::size_t pitch = static_cast<std::size_t>(t.width) * 2;
  // Only the data position wraps; with 3 frames, frame 7 shows stored frame 1 but keeps number 7.
  const std::uint8_t* base = data_.data() + (frame % frames_) * pitch * static_cast<std::size_t>(t.height);
  for (int line = 0; line < lines; ++line) {
    const int sourceLine = t.interlaced ? 2 * line + field : line;
    const std::uint8_t* src = base + static_cast<std::size_t>(sourceLine) * pitch;
    const std::size_t row = static_cast<std::size_t>(line) * static_cast<std::size_t>(t.width);
    for (int x = 0; x < t.width / 2; ++x) {
      // Four bytes, in the order Y, Cb, Y, Cr, cover two pixels, so chroma rows are half as long.
      out.y[row + 2 * static_cast<std::size_t>(x)] = src[4 * x];
      out.cb[row / 2 + static_cast<std::size_t>(x)] = src[4 * x + 1];
      out.y[row + 2 * static_cast<std::size_t>(x) + 1] = src[4 * x + 2];
      out.cr[row / 2 + static_cast<std::size_t>(x)] = src[4 * x + 3];
    }
  }
}

}  // namespace board

#include "Platform/Board/Chip/TestPatternSource.h"

#include <algorithm>
#include <cstdint>

namespace board {

namespace {

constexpr int kCounterBits = 32;
constexpr int kCounterTop = 16;  // frame lines
constexpr int kCounterLines = 24;
constexpr std::uint8_t kBlack = 16;
constexpr std::uint8_t kWhite = 235;

// The final XOR keeps a blank row from passing: all-black blocks read as number 0 with check bits
// 0, but number 0 needs 0xA5.
std::uint32_t CheckBits(std::uint32_t number) {
  const std::uint32_t v = number & 0xFFFFFF;
  return ((v ^ (v >> 8) ^ (v >> 16)) & 0xFF) ^ 0xA5;
}

std::uint32_t CodeWord(std::uint32_t number) {
  return (number & 0xFFFFFF) << 8 | CheckBits(number);
}

int BlockWidth(int width) {
  return width / kCounterBits;
}

bool IsBarLine(int y) {
  return y >= kCounterTop + kCounterLines + 8;
}

// Luma line y of the frame: a ramp with eight colour bars scrolling 4 pixels per frame below the counter.
void RenderLine(int width, int y, std::uint32_t frame, std::uint8_t* luma, std::uint8_t* cb,
                std::uint8_t* cr) {
  static constexpr std::uint8_t kBarY[8] = {180, 162, 131, 112, 84, 65, 35, 16};
  static constexpr std::uint8_t kBarCb[8] = {128, 44, 156, 72, 184, 100, 212, 128};
  static constexpr std::uint8_t kBarCr[8] = {128, 142, 44, 58, 198, 212, 114, 128};
  if (y >= kCounterTop && y < kCounterTop + kCounterLines) {
    const std::uint32_t code = CodeWord(frame);
    const int bw = BlockWidth(width);
    for (int x = 0; x < width; ++x) {
      const int bit = x / bw;
      luma[x] = bit < kCounterBits && (code >> (kCounterBits - 1 - bit)) & 1 ? kWhite : kBlack;
    }
    std::fill(cb, cb + width / 2, 128);
    std::fill(cr, cr + width / 2, 128);
    return;
  }
  if (!IsBarLine(y)) {
    std::fill(luma, luma + width, kBlack);
    std::fill(cb, cb + width / 2, 128);
    std::fill(cr, cr + width / 2, 128);
    return;
  }
  const int barWidth = std::max(1, width / 8);
  const int scroll = static_cast<int>((frame * 4u) % static_cast<std::uint32_t>(width));
  for (int x = 0; x < width; ++x) {
    const int bar = ((x + scroll) % width) / barWidth % 8;
    luma[x] = static_cast<std::uint8_t>((kBarY[bar] * 3 + 16 + (x * 219) / width) / 4 + 16);
    if ((x & 1) == 0) {
      cb[x / 2] = kBarCb[bar];
      cr[x / 2] = kBarCr[bar];
    }
  }
}

// Lines firstLine, firstLine + step, ... of the frame into out's rows. The bar lines of a frame are all
// alike: the first one is rendered, the others copied from it.
void RenderLines(int width, int rows, int firstLine, int step, std::uint32_t frame, VideoPicture& out) {
  const auto w = static_cast<std::size_t>(width);
  std::size_t barRow = SIZE_MAX;
  for (int r = 0; r < rows; ++r) {
    const int y = firstLine + step * r;
    const std::size_t row = static_cast<std::size_t>(r) * w;
    if (IsBarLine(y) && barRow != SIZE_MAX) {
      std::copy_n(&out.y[barRow], w, &out.y[row]);
      std::copy_n(&out.cb[barRow / 2], w / 2, &out.cb[row / 2]);
      std::copy_n(&out.cr[barRow / 2], w / 2, &out.cr[row / 2]);
      continue;
    }
    RenderLine(width, y, frame, &out.y[row], &out.cb[row / 2], &out.cr[row / 2]);
    if (IsBarLine(y)) barRow = row;
  }
}

}  // namespace

TestPatternSource::TestPatternSource(VideoStandard standard, std::chrono::steady_clock::time_point epoch)
    : standard_(standard), epoch_(epoch) {}

void TestPatternSource::RenderFrame(VideoStandard standard, std::uint32_t frameNumber, VideoPicture& out) {
  const VideoTiming t = TimingOf(standard);
  out.Resize(t.width, t.height);
  out.frameNumber = frameNumber;
  out.field = 0;
  RenderLines(t.width, t.height, 0, 1, frameNumber, out);
}

void TestPatternSource::Picture(std::uint64_t n, VideoPicture& out) const {
  const VideoTiming t = TimingOf(standard_);
  if (!t.interlaced) {
    RenderFrame(standard_, static_cast<std::uint32_t>(n), out);
    return;
  }
  const auto frame = static_cast<std::uint32_t>(n / 2);
  const int field = static_cast<int>(n % 2);
  out.Resize(t.width, t.height / 2);
  out.frameNumber = frame;
  out.field = field;
  RenderLines(t.width, t.height / 2, field, 2, frame, out);
}

std::optional<std::uint32_t> ReadFrameCounter(const std::uint8_t* luma, int width, int height, int stride,
                                              int frameHeight) {
  // The 8 spare lines let a padded field through: 244 * 2 = 488 still counts as a field of a
  // 480-line frame.
  const bool field = height * 2 <= frameHeight + 8;
  const int top = field ? kCounterTop / 2 : kCounterTop;
  const int lines = field ? kCounterLines / 2 : kCounterLines;
  if (top + lines > height || BlockWidth(width) < 4) return std::nullopt;
  const int bw = BlockWidth(width);
  std::uint32_t code = 0;
  for (int bit = 0; bit < kCounterBits; ++bit) {
    // Average the block's inner part, away from its edges.
    long sum = 0;
    int count = 0;
    for (int y = top + lines / 4; y < top + lines - lines / 4; ++y)
      for (int x = bit * bw + bw / 4; x < (bit + 1) * bw - bw / 4; ++x) {
        sum += luma[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                    static_cast<std::size_t>(x)];
        ++count;
      }
    // 125 lies midway between kBlack and kWhite.
    code = code << 1 | (count > 0 && sum / count > 125 ? 1u : 0u);
  }
  const std::uint32_t number = code >> 8;
  if ((code & 0xFF) != CheckBits(number)) return std::nullopt;
  return number;
}

}  // namespace board

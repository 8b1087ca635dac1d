/*
 * Maps the decoded components to an RGB image the size of the first component. ToPicture picks the
 * colour treatment from the number of components and their sub-sampling, Sample8 brings each
 * sample to 0..255 at the right place, and FromYCbCr converts where chroma is involved.
 */
#include "Tools/Viewer/FramePicture.h"

#include <algorithm>
#include <cmath>

namespace viewer {
namespace {

// The sample of a component at a point of the first component's grid, scaled to 8 bits.
int Sample8(const DecodedComponent& comp, const DecodedComponent& base, int x, int y) {
  // Goes through the reference grid: with base.dx 1 and comp.dx 2, x 3 reads column 1. The min
  // keeps to the last column when the component is narrower than the division suggests.
  const int cx = std::min(comp.width - 1, x * base.dx / comp.dx);
  const int cy = std::min(comp.height - 1, y * base.dy / comp.dy);
  int value = comp.samples[static_cast<std::size_t>(cy) * comp.width + cx];
  // The offset must come before the shift: a signed 12-bit 0 becomes 2048, then 2048 >> 4 = 128.
  if (comp.isSigned) value += 1 << (comp.precision - 1);
  if (comp.precision > 8) value >>= comp.precision - 8;
  if (comp.precision < 8) value <<= 8 - comp.precision;
  return std::clamp(value, 0, 255);
}

// Full-range YCbCr with 128 as neutral chroma. Rounding can leave 0..255, so each channel is
// clamped.
QRgb FromYCbCr(int y, int cb, int cr) {
  const double r = y + 1.402 * (cr - 128);
  const double g = y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128);
  const double b = y + 1.772 * (cb - 128);
  auto clamp = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
  return qRgb(clamp(r), clamp(g), clamp(b));
}

}  // namespace

QImage ToPicture(const DecodedFrame& frame) {
  if (frame.components.empty()) return QImage();
  const DecodedComponent& base = frame.components[0];
  if (base.width <= 0 || base.height <= 0) return QImage();
  QImage picture(base.width, base.height, QImage::Format_RGB32);
  const std::size_t count = frame.components.size();
  // The frame carries no colour space, so coarser second or third components than the first are
  // taken as the mark of YCbCr. Components after the third are not used.
  const bool subsampled =
      count >= 3 && (frame.components[1].dx > base.dx || frame.components[1].dy > base.dy ||
                     frame.components[2].dx > base.dx || frame.components[2].dy > base.dy);
  for (int y = 0; y < base.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < base.width; ++x) {
      const int first = Sample8(base, base, x, y);
      if (count == 1) {
        line[x] = qRgb(first, first, first);
      } else if (count == 2) {
        line[x] = FromYCbCr(128, first, Sample8(frame.components[1], base, x, y));
      } else {
        const int second = Sample8(frame.components[1], base, x, y);
        const int third = Sample8(frame.components[2], base, x, y);
        line[x] = subsampled ? FromYCbCr(first, second, third) : qRgb(first, second, third);
      }
    }
  }
  return picture;
}

}  // namespace viewer

#include "Platform/Board/Chip/PictureFit.h"

#include <algorithm>

#include "Include/EncoderParms.h"

namespace board {

ComponentSet ComponentsOf(int videoMode) {
  switch (videoMode) {
    case VIDEOMODE_1080I_LUMA:
    case VIDEOMODE_720P_LUMA:
      return ComponentSet::Luma;
    case VIDEOMODE_1080I_CHROMA:
    case VIDEOMODE_720P_CHROMA:
      return ComponentSet::Chroma;
    default:
      return ComponentSet::Yuv422;
  }
}

ModeGeometry GeometryOf(int videoMode, const VideoTiming& source) {
  switch (videoMode) {
    case VIDEOMODE_NTSC:
      return {720, 244, true};
    case VIDEOMODE_PAL:
      return {720, 288, true};
    case VIDEOMODE_1080I_LUMA:
    case VIDEOMODE_1080I_CHROMA:
      return {1920, 540, true};
    case VIDEOMODE_720P_LUMA:
    case VIDEOMODE_720P_CHROMA:
      return {1280, 720, false};
    case VIDEOMODE_DEINTERLACED_NTSC:
      return {720, 480, false};
    case VIDEOMODE_DEINTERLACED_PAL:
      return {720, 576, false};
    default:  // custom, reserved: the source as it comes
      return {source.width, source.interlaced ? source.height / 2 : source.height, source.interlaced};
  }
}

void Fit(const VideoPicture& src, VideoPicture& dst) {
  const int w = std::min(src.width, dst.width);
  const int h = std::min(src.height, dst.height);
  std::fill(dst.y.begin(), dst.y.end(), 16);
  std::fill(dst.cb.begin(), dst.cb.end(), 128);
  std::fill(dst.cr.begin(), dst.cr.end(), 128);
  for (int line = 0; line < h; ++line) {
    const auto s = static_cast<std::size_t>(line) * static_cast<std::size_t>(src.width);
    const auto d = static_cast<std::size_t>(line) * static_cast<std::size_t>(dst.width);
    std::copy_n(&src.y[s], w, &dst.y[d]);
    std::copy_n(&src.cb[s / 2], w / 2, &dst.cb[d / 2]);
    std::copy_n(&src.cr[s / 2], w / 2, &dst.cr[d / 2]);
  }
}

}  // namespace board

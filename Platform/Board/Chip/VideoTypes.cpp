/*
 * Gives each standard's frame size and picture period, and sizes a picture's planes.
 */
#include "Platform/Board/Chip/VideoTypes.h"

namespace board {

VideoTiming TimingOf(VideoStandard standard) {
  switch (standard) {
    case VideoStandard::Ntsc:
      // The period is 1001/60000 s in units of 100 ns, rounded down from 166833.3.
      return {720, 480, true, 166833};
    case VideoStandard::Pal:
      return {720, 576, true, 200000};
    case VideoStandard::Hd1080i:
      return {1920, 1080, true, 166833};
    case VideoStandard::Hd720p:
      return {1280, 720, false, 166833};
  }
  return {};
}

void VideoPicture::Resize(int w, int h) {
  width = w;
  height = h;
  const auto luma = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  y.assign(luma, 0);
  cb.assign(luma / 2, 0);
  cr.assign(luma / 2, 0);
}

}  // namespace board

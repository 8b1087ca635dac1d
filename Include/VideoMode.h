#pragma once
// The video mode code that the encoder record, the NRW Header, stream files and the network repeat.

#include <cstdint>

enum eVideoMode : std::uint8_t {
  VIDEOMODE_NTSC = 0,
  VIDEOMODE_PAL = 1,
  VIDEOMODE_1080I_LUMA = 2,
  VIDEOMODE_1080I_CHROMA = 3,
  VIDEOMODE_CUSTOM = 4,
  VIDEOMODE_720P_LUMA = 5,
  VIDEOMODE_720P_CHROMA = 6,
  VIDEOMODE_RESERVED = 7,
  VIDEOMODE_DEINTERLACED_NTSC = 8,
  VIDEOMODE_DEINTERLACED_PAL = 9,
};

constexpr int kVideoModeCount = 10;

// The texts the dialogs show for each code; nullptr for codes above 9.
constexpr const char* VideoModeText(unsigned mode) {
  constexpr const char* texts[kVideoModeCount] = {
      "NTSC 4:2:2",        "PAL 4:2:2",           "1080i Luminance", "1080i Chrominance", "Custom",
      "720/60p Luminance", "720/60p Chrominance", "Reserved",        "Deinterlaced NTSC", "Deinterlaced PAL"};
  return mode < kVideoModeCount ? texts[mode] : nullptr;
}

// The high-definition modes carry two segments per sample: chroma (3, 6) then luma (2, 5).
constexpr bool IsTwoSegmentVideoMode(unsigned mode) {
  return mode == 2 || mode == 3 || mode == 5 || mode == 6;
}
constexpr bool IsChromaVideoMode(unsigned mode) {
  return mode == 3 || mode == 6;
}

// Which half of the capture block (0 = chip 0, chroma; 1 = chip 1, luma) may carry a video mode.
constexpr bool IsVideoModeAllowedInCaptureHalf(unsigned mode, int half) {
  switch (mode) {
    case 0:
    case 1:
    case 8:
    case 9:
      return half == 0 || half == 1;
    case 2:
    case 5:
      return half == 1;
    case 3:
    case 6:
      return half == 0;
    default:
      return false;
  }
}

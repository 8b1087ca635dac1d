#pragma once
// The picture kinds the board captures, renders and codes (NTSC and PAL fields and frames, 1080i fields,
// 720p frames): one row a kind, with every name the kind goes by on its way from a dialog to the chips (the
// encoder's video modes, the driver's range kind, the picture size, the chips' function codes) and the
// values the media types of the driver and the stream filters give it. Look-ups by video mode, by picture
// size and by function code.

#include "Include/VideoMode.h"
#include "Platform/Formats/KsDataFormats.h"

enum class eRangeKind { NtscField, PalField, NtscFrame, PalFrame, Field1080i, Frame720p };

struct tPictureKind {
  eRangeKind rangeKind;
  // Video mode of chip 0 and of chip 1: the same for one-segment kinds; chroma on chip 0 and luma on chip 1
  // for the two-segment (two-chip) high-definition kinds.
  BYTE chip0Mode, chip1Mode;
  bool twoSegment;

  // The picture a sample carries (a field of the interlaced kinds, else the frame) and the frame it is
  // taken from.
  LONG width, height;
  LONG inputWidth, inputHeight;
  bool interlaced;
  // Lines the codec chip takes of such a picture: an NTSC field goes in as 243 lines.
  LONG codedHeight;

  // The driver's data ranges (and the conversion filter's templates).
  REFERENCE_TIME timePerFrame;
  DWORD interlaceFlags;
  DWORD aspectX, aspectY;
  ULONG videoStandard;
  LONG minBitsPerSecond, maxBitsPerSecond;
  // The bit rate of a MEDIASUBTYPE_J2kCompressed stream of the kind (720p streams name less than the range's
  // maximum).
  DWORD compressedBitRate;
  WORD planes;
  DWORD imageSize;

  // Samples per second that the stream file source and the network source deliver.
  int pacingRate;
  // The stream file source's own time per frame and image size: it stamps its samples this far apart, and
  // players of stored files have always been given these values, so they stay as the source offers them.
  REFERENCE_TIME fileSourceTimePerFrame;
  DWORD fileSourceImageSize;
  // The network source's own time per frame and image size, which receivers of a network stream have
  // always been given; they stay as the source offers them.
  REFERENCE_TIME netSourceTimePerFrame;
  DWORD netSourceImageSize;

  // Function codes of the chips (the driver's mode word nibbles) for capture, render and codec decoding.
  ULONG captureFunction, renderFunction, decodeFunction;

  // The demonstration's Format choice: its index and the text it shows.
  int demoFormat;
  const char* demoFormatName;
  // The live capture tool's --format name; nullptr where it offers none.
  const char* optionName;
};

// clang-format off
inline constexpr tPictureKind kPictureKinds[] = {
    {.rangeKind = eRangeKind::NtscField, .chip0Mode = VIDEOMODE_NTSC,
     .chip1Mode = VIDEOMODE_NTSC, .twoSegment = false,
     .width = 720, .height = 244, .inputWidth = 720, .inputHeight = 480, .interlaced = true, .codedHeight = 243,
     .timePerFrame = 166833, .interlaceFlags = 0x23, .aspectX = 4, .aspectY = 3, .videoStandard = 0x1,
     .minBitsPerSecond = 122880, .maxBitsPerSecond = 331776000, .compressedBitRate = 331776000,
     .planes = 1, .imageSize = 702720,
     .pacingRate = 60, .fileSourceTimePerFrame = 166833, .fileSourceImageSize = 702720,
     .netSourceTimePerFrame = 166833, .netSourceImageSize = 702720,
     .captureFunction = 4, .renderFunction = 8, .decodeFunction = 2,
     .demoFormat = 2, .demoFormatName = "NTSC", .optionName = "ntsc"},
    {.rangeKind = eRangeKind::PalField, .chip0Mode = VIDEOMODE_PAL,
     .chip1Mode = VIDEOMODE_PAL, .twoSegment = false,
     .width = 720, .height = 288, .inputWidth = 720, .inputHeight = 576, .interlaced = true, .codedHeight = 288,
     .timePerFrame = 200000, .interlaceFlags = 0x23, .aspectX = 4, .aspectY = 3, .videoStandard = 0x410,
     .minBitsPerSecond = 122880, .maxBitsPerSecond = 398131200, .compressedBitRate = 398131200,
     .planes = 1, .imageSize = 829440,
     .pacingRate = 50, .fileSourceTimePerFrame = 166833, .fileSourceImageSize = 829440,
     .netSourceTimePerFrame = 333666, .netSourceImageSize = 829440,
     .captureFunction = 5, .renderFunction = 9, .decodeFunction = 2,
     .demoFormat = 3, .demoFormatName = "PAL", .optionName = "pal"},
    {.rangeKind = eRangeKind::NtscFrame, .chip0Mode = VIDEOMODE_DEINTERLACED_NTSC,
     .chip1Mode = VIDEOMODE_DEINTERLACED_NTSC, .twoSegment = false,
     .width = 720, .height = 480, .inputWidth = 720, .inputHeight = 480, .interlaced = false, .codedHeight = 480,
     .timePerFrame = 166833, .interlaceFlags = 0, .aspectX = 4, .aspectY = 3, .videoStandard = 0x1,
     .minBitsPerSecond = 122880, .maxBitsPerSecond = 331776000, .compressedBitRate = 331776000,
     .planes = 1, .imageSize = 1382400,
     .pacingRate = 30, .fileSourceTimePerFrame = 333666, .fileSourceImageSize = 691200,
     .netSourceTimePerFrame = 166833, .netSourceImageSize = 691200,
     .captureFunction = 4, .renderFunction = 8, .decodeFunction = 2,
     .demoFormat = 4, .demoFormatName = "Deinterlaced NTSC", .optionName = nullptr},
    {.rangeKind = eRangeKind::PalFrame, .chip0Mode = VIDEOMODE_DEINTERLACED_PAL,
     .chip1Mode = VIDEOMODE_DEINTERLACED_PAL, .twoSegment = false,
     .width = 720, .height = 576, .inputWidth = 720, .inputHeight = 576, .interlaced = false, .codedHeight = 576,
     .timePerFrame = 200000, .interlaceFlags = 0, .aspectX = 4, .aspectY = 3, .videoStandard = 0x410,
     .minBitsPerSecond = 122880, .maxBitsPerSecond = 398131200, .compressedBitRate = 398131200,
     .planes = 1, .imageSize = 1658880,
     .pacingRate = 25, .fileSourceTimePerFrame = 333666, .fileSourceImageSize = 1658880,
     .netSourceTimePerFrame = 166833, .netSourceImageSize = 1658880,
     .captureFunction = 5, .renderFunction = 9, .decodeFunction = 2,
     .demoFormat = 5, .demoFormatName = "Deinterlaced PAL", .optionName = nullptr},
    {.rangeKind = eRangeKind::Field1080i, .chip0Mode = VIDEOMODE_1080I_CHROMA,
     .chip1Mode = VIDEOMODE_1080I_LUMA, .twoSegment = true,
     .width = 1920, .height = 540, .inputWidth = 1920, .inputHeight = 1080, .interlaced = true, .codedHeight = 540,
     .timePerFrame = 166833, .interlaceFlags = 0x23, .aspectX = 16, .aspectY = 9, .videoStandard = 0,
     .minBitsPerSecond = 122880, .maxBitsPerSecond = 1990656000, .compressedBitRate = 1990656000,
     .planes = 2, .imageSize = 4147200,
     .pacingRate = 60, .fileSourceTimePerFrame = 166833, .fileSourceImageSize = 69632,
     .netSourceTimePerFrame = 333666, .netSourceImageSize = 4147200,
     .captureFunction = 6, .renderFunction = 10, .decodeFunction = 15,
     .demoFormat = 0, .demoFormatName = "1080i SDI", .optionName = "1080i"},
    {.rangeKind = eRangeKind::Frame720p, .chip0Mode = VIDEOMODE_720P_CHROMA,
     .chip1Mode = VIDEOMODE_720P_LUMA, .twoSegment = true,
     .width = 1280, .height = 720, .inputWidth = 1280, .inputHeight = 720, .interlaced = false, .codedHeight = 720,
     .timePerFrame = 166833, .interlaceFlags = 0, .aspectX = 16, .aspectY = 9, .videoStandard = 0,
     .minBitsPerSecond = 245760, .maxBitsPerSecond = 1769472000, .compressedBitRate = 884736000,
     .planes = 2, .imageSize = 3686400,
     .pacingRate = 60, .fileSourceTimePerFrame = 166833, .fileSourceImageSize = 3686400,
     .netSourceTimePerFrame = 333667, .netSourceImageSize = 3686400,
     .captureFunction = 7, .renderFunction = 11, .decodeFunction = 14,
     .demoFormat = 1, .demoFormatName = "720p SDI", .optionName = "720p"},
};
// clang-format on

inline constexpr int kPictureKindCount = static_cast<int>(sizeof kPictureKinds / sizeof kPictureKinds[0]);

constexpr const tPictureKind& PictureKindOf(eRangeKind kind) {
  return kPictureKinds[static_cast<int>(kind)];
}

// The kind a chip's video mode names (luma and chroma both name their high-definition kind); nullptr for
// custom, reserved and codes above 9.
constexpr const tPictureKind* PictureKindOfMode(unsigned videoMode) {
  for (const tPictureKind& kind : kPictureKinds)
    if (kind.chip0Mode == videoMode || kind.chip1Mode == videoMode) return &kind;
  return nullptr;
}

// The kind of a sample picture of this width and height; nullptr for any other size.
constexpr const tPictureKind* PictureKindOfSize(LONG width, LONG height) {
  for (const tPictureKind& kind : kPictureKinds)
    if (kind.width == width && kind.height == height) return &kind;
  return nullptr;
}

// The kind whose sample pictures have this height (each kind's height is its own); nullptr for any other.
constexpr const tPictureKind* PictureKindOfHeight(LONG height) {
  for (const tPictureKind& kind : kPictureKinds)
    if (kind.height == height) return &kind;
  return nullptr;
}

// The first kind of this width: the NTSC field for 720, the high-definition kind for 1920 and 1280.
constexpr const tPictureKind* PictureKindOfWidth(LONG width) {
  for (const tPictureKind& kind : kPictureKinds)
    if (kind.width == width) return &kind;
  return nullptr;
}

// The first kind served by a capture or render function (the field kind where a field and a frame share
// one); nullptr for any other function.
constexpr const tPictureKind* PictureKindOfFunction(ULONG function) {
  for (const tPictureKind& kind : kPictureKinds)
    if (kind.captureFunction == function || kind.renderFunction == function) return &kind;
  return nullptr;
}

// The demonstration's Format choice 0-5; nullptr for any other.
constexpr const tPictureKind* PictureKindOfDemoFormat(int format) {
  for (const tPictureKind& kind : kPictureKinds)
    if (kind.demoFormat == format) return &kind;
  return nullptr;
}

// Bytes of one of the kind's pictures at two bytes a pixel (YUY2, or the two segments of a decode).
constexpr DWORD TwoBytePictureBytes(const tPictureKind& kind) {
  return static_cast<DWORD>(kind.width * kind.height * 2);
}

// The video mode of chip 0 or 1 for the kind.
constexpr BYTE ChipModeOf(const tPictureKind& kind, ULONG chip) {
  return chip == 0 ? kind.chip0Mode : kind.chip1Mode;
}

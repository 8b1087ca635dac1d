/*
 * Works out output video headers from an input picture size and, for ASF streams, a stream type.
 * ChooseConversionTemplate turns the type and size into a number, which ConversionTemplate expands
 * from the shared table of picture kinds. The two decoded formats instead start from a copy of the
 * input header and replace what the conversion changes, and PlanarGeometryFor gives the matching
 * layout of the planar input. The functions keep no state, and those that can refuse an input
 * return an empty optional.
 */
#include "Filters/Maltrov/ConversionFormats.h"

#include <cstdlib>

#include "Include/MediaSubtypes.h"
#include "Include/PictureKinds.h"
#include "Platform/Formats/FormatGuids.h"

namespace {

// Templates 0-3 serve the first family of stream types and 4-7 the second, each for an NTSC field, a PAL
// field, a 1080i field and a 720p frame in that order.
constexpr eRangeKind kTemplateKinds[] = {eRangeKind::NtscField, eRangeKind::PalField, eRangeKind::Field1080i,
                                         eRangeKind::Frame720p};
// Must equal the number of entries in kTemplateKinds, because it serves as loop bound, as modulus
// and as the distance between the families.
constexpr int kTemplatesPerFamily = 4;

// Finds the kind's place in kTemplateKinds and adds the family's start: the PAL entry, index 1, in
// family 1 gives 1 * 4 + 1 = 5. A null kind gives nothing, so callers can pass on a failed lookup
// unchecked.
std::optional<int> TemplateOfKind(const tPictureKind* kind, int family) {
  if (kind == nullptr) return std::nullopt;
  for (int i = 0; i < kTemplatesPerFamily; ++i) {
    // A frame kind takes its field kind's template.
    const tPictureKind& entry = PictureKindOf(kTemplateKinds[i]);
    if (entry.captureFunction == kind->captureFunction) return family * kTemplatesPerFamily + i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<VIDEOINFOHEADER2> ConversionTemplate(int number) {
  if (number < 0 || number >= 2 * kTemplatesPerFamily) return std::nullopt;
  // Reverses the numbering of TemplateOfKind: 5 % 4 = 1 selects the PAL field, and 5 being at
  // least 4 selects the second family.
  const tPictureKind& kind = PictureKindOf(kTemplateKinds[number % kTemplatesPerFamily]);
  // The first family names a compressed stream's bit rate, the second the range's maximum.
  const bool first = number < kTemplatesPerFamily;
  VIDEOINFOHEADER2 t{};
  t.dwBitRate = first ? kind.compressedBitRate : static_cast<DWORD>(kind.maxBitsPerSecond);
  t.AvgTimePerFrame = kind.timePerFrame;
  t.dwInterlaceFlags = kind.interlaceFlags;
  t.dwPictAspectRatioX = kind.aspectX;
  t.dwPictAspectRatioY = kind.aspectY;
  t.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  t.bmiHeader.biWidth = kind.width;
  t.bmiHeader.biHeight = kind.height;
  t.bmiHeader.biPlanes = kind.planes;
  t.bmiHeader.biBitCount = 24;
  t.bmiHeader.biSizeImage = kind.imageSize;
  return t;
}

// Doubling brings the height of a reduced picture up to a full field: 121 becomes 242, and 60
// passes through 120 to 240. The width is not scaled.
std::optional<int> ChooseConversionTemplate(const GUID& streamType, LONG width, LONG height) {
  // A height of 0 or below would never reach 240.
  if (height <= 0) return std::nullopt;
  while (height < 240) height *= 2;
  const tPictureKind* ntsc = &PictureKindOf(eRangeKind::NtscField);
  const tPictureKind* standard = PictureKindOfHeight(height);
  // Two-segment kinds are chosen by width further down, so one found by height does not count here
  // and its lookup ends with nothing.
  if (standard != nullptr && standard->twoSegment) standard = nullptr;
  if (streamType == MEDIASUBTYPE_J2kCompressed) {
    // The first family also takes NTSC fields of 240 and 242 lines.
    if (height == 240 || height == 242) return TemplateOfKind(ntsc, 0);
    return TemplateOfKind(standard, 0);
  }
  if (streamType == kAsfStreamTypeSd) {
    // Unlike the first family, only 242 lines are mapped to NTSC explicitly here; 240 depends on
    // what PictureKindOfHeight finds.
    if (height == 242) return TemplateOfKind(ntsc, 1);
    return TemplateOfKind(standard, 1);
  }
  // The remaining stream types go by width, and only a two-segment kind qualifies for them.
  const tPictureKind* wide = PictureKindOfWidth(width);
  if (wide == nullptr || !wide->twoSegment) return std::nullopt;
  if (streamType == kAsfStreamTypeHd) return TemplateOfKind(wide, 0);
  if (streamType == MEDIASUBTYPE_J2kCompressed2) return TemplateOfKind(wide, 1);
  return std::nullopt;
}

tPlanarGeometry PlanarGeometryFor(LONG inputHeight) {
  tPlanarGeometry g;
  if (inputHeight == 720) {
    g.width = 640;
    g.rows = 360;
  } else {
    g.width = 960;
    g.rows = 270;
  }
  g.pitch = g.width;
  // The chroma block takes as many bytes as the luma block. An input height of 720 gives 640 * 360
  // = 230400 as the start of luma, and any other height gives 960 * 270 = 259200.
  g.lumaOffset = g.width * g.rows;
  return g;
}

std::optional<VIDEOINFOHEADER2> PlanarOutputFormat(const VIDEOINFOHEADER2& input) {
  // The planar output has half the input's width and height, so 1280 by 720 becomes 640 by 360. A
  // negative height is refused here, whereas Yuy2OutputFormat takes its absolute value.
  const LONG width = input.bmiHeader.biWidth / 2;
  const LONG height = input.bmiHeader.biHeight / 2;
  if (width <= 0 || height <= 0) return std::nullopt;
  VIDEOINFOHEADER2 out = input;
  out.bmiHeader.biCompression = MEDIASUBTYPE_IYUV.Data1;
  out.bmiHeader.biBitCount = 16;
  out.bmiHeader.biWidth = width;
  out.bmiHeader.biHeight = height;
  // One luma byte per pixel plus two quarter-size chroma planes: 640 * 360 * 1.5 = 345600 bytes.
  out.bmiHeader.biSizeImage = static_cast<DWORD>(static_cast<double>(width) * height * 1.5);
  out.dwPictAspectRatioX = 16;
  out.dwPictAspectRatioY = 9;
  out.AvgTimePerFrame = kDecodedAvgTimePerFrame;
  out.dwInterlaceFlags = input.bmiHeader.biHeight == 720 ? 0 : 3;
  return out;
}

std::optional<VIDEOINFOHEADER2> Yuy2OutputFormat(const VIDEOINFOHEADER2& input, LONG fallbackWidth,
                                                 LONG fallbackHeight) {
  const LONG width = input.bmiHeader.biWidth != 0 ? input.bmiHeader.biWidth : fallbackWidth;
  const LONG height =
      input.bmiHeader.biHeight != 0 ? std::labs(input.bmiHeader.biHeight) : std::labs(fallbackHeight);
  // The product is formed in 64 bits first. The limit guarantees that the LONG multiplication for
  // biSizeImage below cannot overflow.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height * 2 > 0x7FFFFFFF)
    return std::nullopt;
  VIDEOINFOHEADER2 out = input;
  out.bmiHeader.biCompression = MEDIASUBTYPE_YUY2.Data1;
  out.bmiHeader.biBitCount = 16;
  out.bmiHeader.biWidth = width;
  out.bmiHeader.biHeight = height;
  out.bmiHeader.biSizeImage = static_cast<DWORD>(width * height * 2);
  out.dwInterlaceFlags = (height == 480 || height == 576) ? 0 : 0x83;
  out.AvgTimePerFrame = kDecodedAvgTimePerFrame;
  return out;
}

VIDEOINFOHEADER2 ToVideoInfo2(const VIDEOINFOHEADER& header) {
  // The aspect ratio and interlace flags have no counterpart in the older header and stay 0 from
  // this initialization.
  VIDEOINFOHEADER2 out{};
  out.rcSource = header.rcSource;
  out.rcTarget = header.rcTarget;
  out.dwBitRate = header.dwBitRate;
  out.dwBitErrorRate = header.dwBitErrorRate;
  out.AvgTimePerFrame = header.AvgTimePerFrame;
  out.bmiHeader = header.bmiHeader;
  return out;
}

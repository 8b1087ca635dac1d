/*
 * Computes the output formats that the filter offers downstream. For a compressed stream, a
 * template number is first chosen from stream type and picture size and then turned into a filled
 * header. For decoded video, the input header is copied and its size, compression and timing
 * fields are overwritten. The functions keep no state and report an unusable size or number as an
 * empty optional.
 */
#include "Filters/Maltrov/ConversionFormats.h"

#include <cstdlib>

#include "Include/MediaSubtypes.h"
#include "Platform/Formats/FormatGuids.h"

namespace {

// Fills the fields that differ between templates and the constants they share; the rest stays
// zero. The image size passed in is width x height x 4 in each template, for example 720 x 244 x 4
// = 702720.
VIDEOINFOHEADER2 Template(LONG width, LONG height, WORD planes, DWORD bitRate, DWORD interlace, DWORD aspectX,
                          DWORD aspectY, DWORD image) {
  VIDEOINFOHEADER2 t{};
  t.dwBitRate = bitRate;
  // In units of 100 ns: 10000000 / 166833 is about 59.94 a second. The templates 1 and 5 replace
  // it with 200000, which is 50 a second.
  t.AvgTimePerFrame = 166833;
  t.dwInterlaceFlags = interlace;
  t.dwPictAspectRatioX = aspectX;
  t.dwPictAspectRatioY = aspectY;
  t.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  t.bmiHeader.biWidth = width;
  t.bmiHeader.biHeight = height;
  t.bmiHeader.biPlanes = planes;
  t.bmiHeader.biBitCount = 24;
  t.bmiHeader.biSizeImage = image;
  return t;
}

}  // namespace

std::optional<VIDEOINFOHEADER2> ConversionTemplate(int number) {
  VIDEOINFOHEADER2 t;
  switch (number) {
    case 0:
    case 4:
      return Template(720, 244, 1, 331776000, 0x23, 4, 3, 702720);
    case 1:
    case 5:
      t = Template(720, 288, 1, 398131200, 0x23, 4, 3, 829440);
      t.AvgTimePerFrame = 200000;
      return t;
    case 2:
    case 6:
      return Template(1920, 540, 2, 1990656000, 0x23, 16, 9, 4147200);
    case 3:
      return Template(1280, 720, 2, 884736000, 0, 16, 9, 3686400);
    case 7:
      // Differs from template 3 only in the bit rate.
      return Template(1280, 720, 2, 1769472000, 0, 16, 9, 3686400);
    default:
      return std::nullopt;
  }
}

// The doubling lets a reduced picture find the template of its full size: 144 becomes 288 and
// picks template 1, 61 becomes 122 and then 244. Heights from 240 up are left alone, so 300
// matches nothing.
std::optional<int> ChooseConversionTemplate(const GUID& streamType, LONG width, LONG height) {
  // A height of 0 or below would never reach 240.
  if (height <= 0) return std::nullopt;
  while (height < 240) height *= 2;
  // This type and kAsfStreamTypeSd are told apart by height alone; the other two go by width and
  // need only a positive height.
  if (streamType == MEDIASUBTYPE_J2kCompressed) {
    if (height == 240 || height == 242 || height == 244 || height == 480) return 0;
    if (height == 288 || height == 576) return 1;
  } else if (streamType == kAsfStreamTypeHd) {
    if (width == 1920) return 2;
    if (width == 1280) return 3;
  } else if (streamType == kAsfStreamTypeSd) {
    // Unlike the first type, 240 is not accepted here, so an input of 120 lines gets no template.
    if (height == 242 || height == 244 || height == 480) return 4;
    if (height == 288 || height == 576) return 5;
  } else if (streamType == MEDIASUBTYPE_J2kCompressed2) {
    if (width == 1920) return 6;
    if (width == 1280) return 7;
  }
  return std::nullopt;
}

// Anything but 720 gets the 960 x 270 layout. The luma offset equals one whole block of width x
// rows bytes, the chroma that comes first: 640 x 360 = 230400.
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
  g.lumaOffset = g.width * g.rows;
  return g;
}

std::optional<VIDEOINFOHEADER2> PlanarOutputFormat(const VIDEOINFOHEADER2& input) {
  // Integer division, so a height of 1 becomes 0 and is refused along with negative heights.
  const LONG width = input.bmiHeader.biWidth / 2;
  const LONG height = input.bmiHeader.biHeight / 2;
  if (width <= 0 || height <= 0) return std::nullopt;
  VIDEOINFOHEADER2 out = input;
  out.bmiHeader.biCompression = MEDIASUBTYPE_IYUV.Data1;
  out.bmiHeader.biBitCount = 16;
  out.bmiHeader.biWidth = width;
  out.bmiHeader.biHeight = height;
  // One luma byte per pixel plus two quarter-size chroma planes: 640 x 360 x 1.5 = 345600.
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
  // The sign of the height is dropped, so -480 gives a positive 480 in the output.
  const LONG height =
      input.bmiHeader.biHeight != 0 ? std::labs(input.bmiHeader.biHeight) : std::labs(fallbackHeight);
  // The product is checked in 64 bits first, because biSizeImage is computed below in LONG and
  // would overflow beyond 0x7FFFFFFF.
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

// Fields that exist only in the larger header, such as interlace flags and aspect ratio, stay
// zero.
VIDEOINFOHEADER2 ToVideoInfo2(const VIDEOINFOHEADER& header) {
  VIDEOINFOHEADER2 out{};
  out.rcSource = header.rcSource;
  out.rcTarget = header.rcTarget;
  out.dwBitRate = header.dwBitRate;
  out.dwBitErrorRate = header.dwBitErrorRate;
  out.AvgTimePerFrame = header.AvgTimePerFrame;
  out.bmiHeader = header.bmiHeader;
  return out;
}

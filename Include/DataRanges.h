#pragma once
// The driver's video data ranges: six picture kinds, each offered compressed (J2C or JP2) or uncompressed.

#include <array>

#include "Include/MediaSubtypes.h"
#include "Include/PictureKinds.h"
#include "Platform/Formats/KsDataFormats.h"

// C = MEDIASUBTYPE_J2kCompressed, C2 = MEDIASUBTYPE_J2kCompressed2, YUY2, raw frames (NTSC field only).
enum class eRangeCoding { Compressed, Compressed2, Yuy2, Raw };

// The fixed parts every range shares: video, VIDEOINFO2 specifier, 320 bytes, bitmap header of size 40.
constexpr KS_DATARANGE_VIDEO2 EmptyDataRange() {
  // Value initialization zeroes everything not set here, so fields such as bFixedSizeSamples can
  // be left alone later. The null subtype is only a placeholder until the coding is known.
  KS_DATARANGE_VIDEO2 range{};
  range.DataRange.FormatSize = sizeof(KS_DATARANGE_VIDEO2);
  range.DataRange.MajorFormat = KSDATAFORMAT_TYPE_VIDEO;
  range.DataRange.SubFormat = GUID_NULL;
  range.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_VIDEOINFO2;
  range.VideoInfoHeader.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  return range;
}

constexpr KS_DATARANGE_VIDEO2 MakeDataRange(eRangeKind kind, eRangeCoding coding) {
  const tPictureKind& row = PictureKindOf(kind);
  const bool highDefinition = row.twoSegment;
  KS_DATARANGE_VIDEO2 range = EmptyDataRange();

  switch (coding) {
    case eRangeCoding::Compressed:
      range.DataRange.SubFormat = MEDIASUBTYPE_J2kCompressed;
      break;
    case eRangeCoding::Compressed2:
      range.DataRange.SubFormat = MEDIASUBTYPE_J2kCompressed2;
      break;
    case eRangeCoding::Yuy2:
      range.DataRange.SubFormat = MEDIASUBTYPE_YUY2;
      break;
    case eRangeCoding::Raw:
      range.DataRange.SubFormat = MEDIASUBTYPE_RawFrames;
      break;
  }

  KS_VIDEO_STREAM_CONFIG_CAPS& caps = range.ConfigCaps;
  const bool videoInfo2Caps = kind == eRangeKind::Frame720p && coding != eRangeCoding::Compressed;
  caps.guid = videoInfo2Caps ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
  caps.VideoStandard = row.videoStandard;
  caps.InputSize = {row.inputWidth, row.inputHeight};
  caps.MinCroppingSize = {row.width, row.height};
  caps.MaxCroppingSize = {row.width, row.height};
  caps.CropGranularityX = caps.CropGranularityY = 2;
  caps.CropAlignX = caps.CropAlignY = 2;
  caps.MinOutputSize = {row.width, row.height};
  caps.MaxOutputSize = {row.width, row.height};
  caps.OutputGranularityX = caps.OutputGranularityY = 1;
  caps.MinBitsPerSecond = row.minBitsPerSecond;
  caps.MaxBitsPerSecond = row.maxBitsPerSecond;

  KS_VIDEOINFOHEADER2& info = range.VideoInfoHeader;
  info.dwBitRate =
      coding == eRangeCoding::Compressed ? row.compressedBitRate : static_cast<DWORD>(row.maxBitsPerSecond);
  info.AvgTimePerFrame = row.timePerFrame;
  info.dwInterlaceFlags = row.interlaceFlags;
  info.dwPictAspectRatioX = row.aspectX;
  info.dwPictAspectRatioY = row.aspectY;
  BITMAPINFOHEADER& bmi = info.bmiHeader;
  bmi.biWidth = row.width;
  bmi.biHeight = row.height;
  bmi.biPlanes = row.planes;
  bmi.biBitCount = 24;
  bmi.biCompression = BI_RGB;
  bmi.biSizeImage = row.imageSize;

  // Uncompressed standard-definition ranges describe real YUY2 pictures; the high-definition ones keep the
  // compressed kind's header.
  const bool uncompressed = coding == eRangeCoding::Yuy2 || coding == eRangeCoding::Raw;
  if (uncompressed && !highDefinition) {
    bmi.biBitCount = 16;
    bmi.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    bmi.biSizeImage = TwoBytePictureBytes(row);
    if (kind == eRangeKind::NtscFrame) {
      range.bFixedSizeSamples = 1;
      info.AvgTimePerFrame = 333333;
      caps.VideoStandard = 0;
    }
  }
  caps.MinFrameInterval = caps.MaxFrameInterval = info.AvgTimePerFrame;
  return range;
}

// The connection format of a range: its data format, sized for the whole format, and its video header.
constexpr KS_DATAFORMAT_VIDEOINFOHEADER2 FormatOfRange(const KS_DATARANGE_VIDEO2& range) {
  KS_DATAFORMAT_VIDEOINFOHEADER2 format{};
  format.DataFormat = range.DataRange;
  format.DataFormat.FormatSize = sizeof(format);
  format.VideoInfoHeader2 = range.VideoInfoHeader;
  return format;
}

// The render input pin's twelve ranges, in pin order.
constexpr std::array<KS_DATARANGE_VIDEO2, 12> RenderInputRanges() {
  using K = eRangeKind;
  using C = eRangeCoding;
  // All six kinds appear in both compressed codings, 6 x 2 = 12, and no uncompressed range is
  // offered.
  return {MakeDataRange(K::NtscField, C::Compressed),   MakeDataRange(K::PalField, C::Compressed),
          MakeDataRange(K::Field1080i, C::Compressed),  MakeDataRange(K::Frame720p, C::Compressed),
          MakeDataRange(K::NtscFrame, C::Compressed2),  MakeDataRange(K::PalFrame, C::Compressed2),
          MakeDataRange(K::NtscField, C::Compressed2),  MakeDataRange(K::PalField, C::Compressed2),
          MakeDataRange(K::Field1080i, C::Compressed2), MakeDataRange(K::Frame720p, C::Compressed2),
          MakeDataRange(K::NtscFrame, C::Compressed),   MakeDataRange(K::PalFrame, C::Compressed)};
}

// The codec input pin's nineteen ranges, in pin order.
constexpr std::array<KS_DATARANGE_VIDEO2, 19> CodecInputRanges() {
  using K = eRangeKind;
  using C = eRangeCoding;
  // Six kinds in three codings make 18, and the raw NTSC field at the end is the nineteenth. With
  // a larger array size and no new entry, the last range would be all zeros.
  return {MakeDataRange(K::NtscField, C::Yuy2),        MakeDataRange(K::PalField, C::Yuy2),
          MakeDataRange(K::NtscFrame, C::Yuy2),        MakeDataRange(K::PalFrame, C::Yuy2),
          MakeDataRange(K::NtscField, C::Compressed2), MakeDataRange(K::PalField, C::Compressed2),
          MakeDataRange(K::NtscFrame, C::Compressed2), MakeDataRange(K::PalFrame, C::Compressed2),
          MakeDataRange(K::NtscField, C::Compressed),  MakeDataRange(K::PalField, C::Compressed),
          MakeDataRange(K::NtscFrame, C::Compressed),  MakeDataRange(K::PalFrame, C::Compressed),
          MakeDataRange(K::Field1080i, C::Yuy2),       MakeDataRange(K::Field1080i, C::Compressed2),
          MakeDataRange(K::Field1080i, C::Compressed), MakeDataRange(K::Frame720p, C::Yuy2),
          MakeDataRange(K::Frame720p, C::Compressed2), MakeDataRange(K::Frame720p, C::Compressed),
          MakeDataRange(K::NtscField, C::Raw)};
}

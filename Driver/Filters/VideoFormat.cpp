#include "Driver/Filters/VideoFormat.h"

#include <cstdlib>
#include <cstring>

namespace tressil {

const KS_DATAFORMAT_VIDEOINFOHEADER2* VideoInfo2Format(const KSDATAFORMAT* format) {
  if (format == nullptr || format->FormatSize < sizeof(KS_DATAFORMAT_VIDEOINFOHEADER2)) return nullptr;
  if (format->MajorFormat != KSDATAFORMAT_TYPE_VIDEO ||
      format->Specifier != KSDATAFORMAT_SPECIFIER_VIDEOINFO2)
    return nullptr;
  return reinterpret_cast<const KS_DATAFORMAT_VIDEOINFOHEADER2*>(format);
}

const KS_DATAFORMAT_VIDEOINFOHEADER2* PinVideoFormat(PKSPIN pin) {
  return pin == nullptr ? nullptr : VideoInfo2Format(pin->ConnectionFormat);
}

const KS_DATARANGE_VIDEO2* VideoInfo2Range(const KSDATARANGE* range) {
  if (range == nullptr || range->FormatSize < sizeof(KS_DATARANGE_VIDEO2)) return nullptr;
  if (range->MajorFormat != KSDATAFORMAT_TYPE_VIDEO || range->Specifier != KSDATAFORMAT_SPECIFIER_VIDEOINFO2)
    return nullptr;
  return reinterpret_cast<const KS_DATARANGE_VIDEO2*>(range);
}

bool ConnectionMatchesRange(PKSPIN pin, const KSDATARANGE* range) {
  const KS_DATARANGE_VIDEO2* video = VideoInfo2Range(range);
  const KS_DATAFORMAT_VIDEOINFOHEADER2* format = PinVideoFormat(pin);
  if (video == nullptr || format == nullptr) return false;
  const BITMAPINFOHEADER& want = video->VideoInfoHeader.bmiHeader;
  const BITMAPINFOHEADER& have = format->VideoInfoHeader2.bmiHeader;
  return want.biWidth == have.biWidth && want.biHeight == have.biHeight &&
         want.biCompression == have.biCompression;
}

BYTE CompressedStreamFormat(const GUID& subtype) {
  if (subtype == MEDIASUBTYPE_J2kCompressed) return 1;
  if (subtype == MEDIASUBTYPE_J2kCompressed2) return 2;
  return 0;
}

NTSTATUS WriteIntersection(const KSDATAFORMAT& header, const KS_VIDEOINFOHEADER2& info, bool setImageSize,
                           ULONG bufferSize, PVOID data, PULONG dataSize) {
  // The driver's ranges all carry a 40-byte bitmap header; a larger biSize is not copied beyond it.
  const ULONG size = kVideoFormatFixedBytes + sizeof(BITMAPINFOHEADER);
  *dataSize = size;
  if (bufferSize == 0) return STATUS_BUFFER_OVERFLOW;
  if (bufferSize < size || data == nullptr) return STATUS_BUFFER_TOO_SMALL;
  KS_DATAFORMAT_VIDEOINFOHEADER2 format{};
  format.DataFormat = header;
  format.DataFormat.FormatSize = size;
  format.VideoInfoHeader2 = info;
  format.VideoInfoHeader2.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  if (setImageSize) {
    const BITMAPINFOHEADER& bmi = info.bmiHeader;
    const ULONG stride =
        ((static_cast<ULONG>(bmi.biBitCount) * static_cast<ULONG>(bmi.biWidth) + 31) / 32) * 4;
    const ULONG image = stride * static_cast<ULONG>(std::abs(bmi.biHeight));
    format.DataFormat.SampleSize = image;
    format.VideoInfoHeader2.bmiHeader.biSizeImage = image;
  }
  std::memcpy(data, &format, size);
  return STATUS_SUCCESS;
}

}  // namespace tressil

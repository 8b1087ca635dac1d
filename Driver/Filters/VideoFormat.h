#pragma once
// The video formats and ranges the pins see: a pin's VIDEOINFOHEADER2 connection format, a range of that
// kind, the check of a connection against its range, the stream format of a compressed subtype, and the
// format an intersect handler writes.

#include "Driver/Base/StreamingApi.h"
#include "Include/DataRanges.h"

namespace tressil {

// Bytes of an intersected format: the 64-byte header, the VIDEOINFOHEADER2 before its bitmap header, and
// the bitmap header.
inline constexpr ULONG kVideoFormatFixedBytes = 136;

// The format's VIDEOINFOHEADER2 form; null when it is not video with the VIDEOINFO2 specifier or too short.
const KS_DATAFORMAT_VIDEOINFOHEADER2* VideoInfo2Format(const KSDATAFORMAT* format);
const KS_DATAFORMAT_VIDEOINFOHEADER2* PinVideoFormat(PKSPIN pin);
// The range's VIDEOINFOHEADER2 form; null as above.
const KS_DATARANGE_VIDEO2* VideoInfo2Range(const KSDATARANGE* range);

// The pin's connection has the range's biWidth, biHeight and biCompression, and both are video with the
// VIDEOINFO2 specifier.
bool ConnectionMatchesRange(PKSPIN pin, const KSDATARANGE* range);

// 1 for MEDIASUBTYPE_J2kCompressed, 2 for MEDIASUBTYPE_J2kCompressed2, 0 for any other subtype.
BYTE CompressedStreamFormat(const GUID& subtype);

// Writes header (FormatSize := the size) and the whole VIDEOINFOHEADER2, with the size rules of a data
// intersection; setImageSize also sets SampleSize and biSizeImage from the bitmap header.
NTSTATUS WriteIntersection(const KSDATAFORMAT& header, const KS_VIDEOINFOHEADER2& info, bool setImageSize,
                           ULONG bufferSize, PVOID data, PULONG dataSize);

}  // namespace tressil

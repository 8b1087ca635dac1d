/*
 * Decompresses one JPEG2000 sample into one YUY2 picture of the same size, with its bytes in
 * signed form. Type checks, buffer sizing and Transform all go through PictureSize, so they agree
 * on what a usable size is. Transform hands the bytes to DecodeSample, which lets SplitSample find
 * one or two code-streams, decodes each and interleaves the components through SignedByte. Nothing
 * is carried over from one sample to the next. A sample that cannot be decoded is dropped without
 * stopping the stream.
 */
#include "Platform/DirectShow/OutsideFilters/SoftwareJ2kDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "Include/MediaSubtypes.h"
#include "Platform/DirectShow/OutsideFilters/J2kPicture.h"
#include "Platform/DirectShow/Uuids.h"

using dshow::outside::DecodedComponent;
using dshow::outside::DecodedPicture;

namespace {

// Null for other format types and for blocks too short for their header, so callers never read
// past pbFormat.
const BITMAPINFOHEADER* BitmapHeaderOf(const CMediaType& type) {
  if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
    return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
    return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  return nullptr;
}

// The height comes back positive whichever row direction its sign asked for; an output height of
// -1080 thus matches an input of 1080.
bool PictureSize(const CMediaType& type, LONG* width, LONG* height) {
  const BITMAPINFOHEADER* header = BitmapHeaderOf(type);
  if (header == nullptr || header->biWidth <= 0 || header->biHeight == 0) return false;
  // Large pictures are refused rather than allocated: the biggest the system carries is 1920 x 1080.
  if (header->biWidth > 8192 || std::abs(header->biHeight) > 8192) return false;
  *width = header->biWidth;
  *height = std::abs(header->biHeight);
  return true;
}

std::uint32_t BigEndian32(const BYTE* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A bare code-stream starts FF 4F, so it fails at the second byte and cannot be taken for a
// header. The 16-byte minimum also keeps the length subtraction in SplitSample from wrapping.
bool IsNrwHeader(const BYTE* p, size_t length) {
  return length >= 16 && p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && (p[3] == 0xF0 || p[3] == 0xF1);
}

struct Segment {
  const BYTE* data;
  size_t length;
};

// The code-streams of a sample: behind each NRW Header (at most two), or the whole sample without one.
std::vector<Segment> SplitSample(const BYTE* data, size_t length) {
  if (!IsNrwHeader(data, length)) return {Segment{data, length}};
  std::vector<Segment> segments;
  size_t at = 0;
  for (int n = 0; n < 2 && IsNrwHeader(data + at, length - at); ++n) {
    const BYTE* header = data + at;
    // Bytes 12 to 15 give the payload in 32-bit words: 0x100 means 1024 bytes. It is cut to what
    // the sample still holds, so a wrong length cannot lead outside it.
    size_t payload = std::min<size_t>(size_t(BigEndian32(header + 12)) * 4, length - at - 16);
    segments.push_back(Segment{header + 16, payload});
    BYTE mode = header[9];
    if (n == 0 && mode != 3 && mode != 6) break;  // one segment unless the chroma half leads
    at += 16 + payload;
  }
  return segments;
}

// A decoded sample as a byte of the signed form: value - 128 for unsigned components.
BYTE SignedByte(const DecodedComponent* component, LONG x, LONG y) {
  // A missing component gives 0, the middle of the signed range, so luma without chroma comes out
  // grey.
  if (component == nullptr || component->width <= 0 || component->height <= 0) return 0x00;
  // With dx = 2, column 5 reads chroma column 2; coordinates beyond the component repeat its last
  // column or row.
  int cx = std::min(static_cast<int>(x / component->dx), component->width - 1);
  int cy = std::min(static_cast<int>(y / component->dy), component->height - 1);
  int value = component->samples[static_cast<size_t>(cy) * component->width + cx];
  if (component->isSigned) return static_cast<BYTE>(std::clamp(value, -128, 127) & 0xFF);
  // Flipping the top bit subtracts 128: 200 becomes 0x48 (72), 0 becomes 0x80 (-128).
  return static_cast<BYTE>(std::clamp(value, 0, 255) ^ 0x80);
}

}  // namespace

CSoftwareJ2kDecoder::CSoftwareJ2kDecoder(LPUNKNOWN outer, HRESULT* /*result*/)
    : CTransformFilter("Software JPEG2000 decoder", outer, CLSID_SoftwareJ2kDecoder) {}

CUnknown* CSoftwareJ2kDecoder::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  auto* decoder = new (std::nothrow) CSoftwareJ2kDecoder(outer, result);
  if (decoder == nullptr && result != nullptr) *result = E_OUTOFMEMORY;
  return decoder;
}

HRESULT CSoftwareJ2kDecoder::CheckInputType(const CMediaType* in) {
  if (in->majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
  if (in->subtype != MEDIASUBTYPE_J2kCompressed && in->subtype != MEDIASUBTYPE_J2kCompressed2 &&
      in->subtype != MEDIASUBTYPE_ZT2J_FourCC && in->subtype != MEDIASUBTYPE_MJP2_FourCC)
    return VFW_E_TYPE_NOT_ACCEPTED;
  LONG width, height;
  return PictureSize(*in, &width, &height) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// There is no scaling: both sizes have to match, apart from the sign of the height.
HRESULT CSoftwareJ2kDecoder::CheckTransform(const CMediaType* in, const CMediaType* out) {
  if (out->majortype != MEDIATYPE_Video || out->subtype != MEDIASUBTYPE_YUY2) return VFW_E_TYPE_NOT_ACCEPTED;
  LONG inWidth, inHeight, outWidth, outHeight;
  if (!PictureSize(*in, &inWidth, &inHeight) || !PictureSize(*out, &outWidth, &outHeight))
    return VFW_E_TYPE_NOT_ACCEPTED;
  return inWidth == outWidth && inHeight == outHeight ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Offers one type, built from the input's current type, so the input pin has to be connected
// first.
HRESULT CSoftwareJ2kDecoder::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  const CMediaType& in = m_pInput->CurrentMediaType();
  LONG width, height;
  if (!PictureSize(in, &width, &height)) return E_UNEXPECTED;
  type->InitMediaType();
  type->SetType(&MEDIATYPE_Video);
  type->SetSubtype(&MEDIASUBTYPE_YUY2);
  type->SetFormatType(&FORMAT_VideoInfo2);
  auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
  if (info == nullptr) return E_OUTOFMEMORY;
  if (in.formattype == FORMAT_VideoInfo2) {
    auto* source = reinterpret_cast<const VIDEOINFOHEADER2*>(in.pbFormat);
    info->AvgTimePerFrame = source->AvgTimePerFrame;
    info->dwInterlaceFlags = source->dwInterlaceFlags;
    info->dwPictAspectRatioX = source->dwPictAspectRatioX;
    info->dwPictAspectRatioY = source->dwPictAspectRatioY;
  } else {
    info->AvgTimePerFrame = reinterpret_cast<const VIDEOINFOHEADER*>(in.pbFormat)->AvgTimePerFrame;
  }
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 16;
  info->bmiHeader.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
  // Two bytes a pixel: 1920 x 1080 gives 4147200. At the 8192 x 8192 limit it is 134217728, which
  // still fits a LONG.
  info->bmiHeader.biSizeImage = static_cast<DWORD>(width * height * 2);
  type->SetSampleSize(static_cast<ULONG>(width * height * 2));
  type->SetTemporalCompression(FALSE);
  return S_OK;
}

HRESULT CSoftwareJ2kDecoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  LONG width, height;
  if (!PictureSize(m_pOutput->CurrentMediaType(), &width, &height)) return E_UNEXPECTED;
  if (request->cBuffers == 0) request->cBuffers = 4;
  // A larger size already in the request is kept; the picture size is only the minimum, checked
  // again against what the allocator granted.
  request->cbBuffer = std::max<LONG>(request->cbBuffer, width * height * 2);
  if (request->cbAlign == 0) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual;
  HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < width * height * 2 ? E_FAIL : S_OK;
}

// A segment that fails to decode is skipped, so one good half still yields a picture; the result
// is false only when none decodes.
bool CSoftwareJ2kDecoder::DecodeSample(const BYTE* data, size_t length, LONG width, LONG height, BYTE* out) {
  const DecodedComponent* y = nullptr;
  const DecodedComponent* cb = nullptr;
  const DecodedComponent* cr = nullptr;
  // Lives until the output is written, because y, cb and cr point into the components held here.
  std::vector<DecodedPicture> pictures;
  pictures.reserve(2);
  for (const Segment& segment : SplitSample(data, length)) {
    DecodedPicture picture;
    if (!dshow::outside::DecodeCodeStream(segment.data, segment.length, picture)) continue;
    pictures.push_back(std::move(picture));
    auto& components = pictures.back().components;
    // One component is luma, two are chroma, three or more the whole picture.
    if (components.size() == 1) {
      y = &components[0];
    } else if (components.size() == 2) {
      cb = &components[0];
      cr = &components[1];
    } else {
      y = &components[0];
      cb = &components[1];
      cr = &components[2];
    }
  }
  if (pictures.empty()) return false;
  for (LONG row = 0; row < height; ++row) {
    BYTE* line = out + static_cast<size_t>(row) * width * 2;
    // Pixels go in pairs as Y, Cb, Y, Cr, with both chroma bytes taken at the even column. With an
    // odd width the last pixel writes only Y and Cb, which keeps it inside the row's width * 2
    // bytes.
    for (LONG x = 0; x < width; x += 2) {
      line[x * 2 + 0] = SignedByte(y, x, row);
      line[x * 2 + 1] = SignedByte(cb, x, row);
      if (x + 1 < width) {
        line[x * 2 + 2] = SignedByte(y, x + 1, row);
        line[x * 2 + 3] = SignedByte(cr, x, row);
      }
    }
  }
  return true;
}

HRESULT CSoftwareJ2kDecoder::Transform(IMediaSample* in, IMediaSample* out) {
  LONG width, height;
  if (!PictureSize(m_pOutput->CurrentMediaType(), &width, &height)) return E_UNEXPECTED;
  BYTE *source = nullptr, *target = nullptr;
  if (FAILED(in->GetPointer(&source)) || FAILED(out->GetPointer(&target))) return E_POINTER;
  LONG length = in->GetActualDataLength();
  // S_FALSE tells CTransformFilter to drop this sample and carry on, where an error code would
  // count as a streaming failure.
  if (length <= 0 || out->GetSize() < width * height * 2) return S_FALSE;
  if (!DecodeSample(source, static_cast<size_t>(length), width, height, target)) return S_FALSE;
  out->SetActualDataLength(width * height * 2);
  return S_OK;
}

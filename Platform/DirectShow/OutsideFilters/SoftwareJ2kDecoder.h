#pragma once
// Stand-in of the outside software JPEG2000 decoder filter (CLSID_SoftwareJ2kDecoder): one compressed input
// pin, one YUY2 output pin of the input's picture size.
//
// Input: the system's compressed samples (MEDIASUBTYPE_J2kCompressed, MEDIASUBTYPE_J2kCompressed2, or the
// FourCC subtype 'ZT2J' or 'mjp2' of ASF files) in a VIDEOINFOHEADER or VIDEOINFOHEADER2 block. A sample is
// one code-stream or JP2 file, optionally led by its 16-byte NRW Header; a two-segment sample (first header's
// video mode 3 or 6) holds a chroma code-stream (Cb, Cr) followed by a luma one (Y).
// Output: YUY2 with the samples in signed form (each byte the decoded value minus 128, as the board's codec
// filter delivers them), so that the format conversion filter behind it gives the picture. A sample that does
// not decode is dropped.

#include "Platform/DirectShow/CTransformFilter.h"

class CSoftwareJ2kDecoder : public CTransformFilter {
 public:
  CSoftwareJ2kDecoder(LPUNKNOWN outer, HRESULT* result);
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);

  HRESULT CheckInputType(const CMediaType* in) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override;

  // Decodes one compressed sample into a YUY2 picture of width x height (2 bytes a pixel); false when no
  // code-stream in it decodes.
  static bool DecodeSample(const BYTE* data, size_t length, LONG width, LONG height, BYTE* out);
};

// The FourCC subtype of JPEG2000 streams in ASF files.
inline constexpr GUID MEDIASUBTYPE_ZT2J_FourCC = FourCCSubtype(MAKEFOURCC('Z', 'T', '2', 'J'));
// The FourCC that outside tools write for JPEG2000 in ASF files; taken as ZT2J is.
inline constexpr GUID MEDIASUBTYPE_MJP2_FourCC = FourCCSubtype(MAKEFOURCC('m', 'j', 'p', '2'));

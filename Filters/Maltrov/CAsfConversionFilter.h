#pragma once
// "ASF JPEG2000 Handler": passes the JPEG2000 stream of an ASF file on with the media type that the file's
// stream attributes name, and turns decoded video in signed form (YUY2, or a planar high-definition frame
// labelled IYUV) into video with an offset of 128 for the renderer. Toward a kernel-streaming filter it
// completes the graph itself at end of stream and stops that filter. JPEG2000 in ASF comes under the FourCC
// ZT2J or 'mjp2' (outside tools); every output sample carries its input sample's properties.

#include <array>

#include "Filters/Maltrov/ConversionFormats.h"
#include "Platform/DirectShow/CTransformFilter.h"

class CAsfConversionFilter : public CTransformFilter {
 public:
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
  explicit CAsfConversionFilter(LPUNKNOWN outer);

  HRESULT CheckInputType(const CMediaType* in) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
  HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT StartStreaming() override;
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
  HRESULT EndOfStream() override;
  HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) override;

 private:
  HRESULT GetAsfMediaType(int position, CMediaType* type);
  // Reads stream 1's attributes from the ASF reader that owns `upstream`: S_OK or VFW_S_NO_MORE_ITEMS.
  HRESULT ReadAsfStreamAttributes(IPin* upstream);
  HRESULT GetDecodedMediaType(CMediaType* type);
  VIDEOINFOHEADER2 InputAsVideoInfo2() const;

  GUID m_inputSubtype{};
  bool m_inputIsVideoInfo2 = false;
  VIDEOINFOHEADER m_inputFormat{};
  VIDEOINFOHEADER2 m_inputFormat2{};
  VIDEOINFOHEADER2 m_outputFormat{};
  GUID m_outputSubtype{};
  std::array<BYTE, 16> m_asfStreamHeader{};
  std::array<BYTE, 4> m_asfStreamFormat{};
  HRESULT m_asfAttributes = VFW_S_NO_MORE_ITEMS;
  bool m_iyuv = false;
  tPlanarGeometry m_planar{};
  bool m_endOfStream = false;
  bool m_downstreamIsKs = false;
  bool m_completionSent = false;
};

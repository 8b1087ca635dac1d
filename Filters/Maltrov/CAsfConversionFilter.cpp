/*
 * Exposes a transform filter that offers one output type, worked out from the connected input, and
 * then copies or converts each sample. CheckInputType records the accepted subtype, SetMediaType
 * keeps the headers of both directions, and CompleteConnect reads the ASF stream attributes, so
 * GetMediaType has to come after these. For JPEG2000 the output subtype comes from those
 * attributes; for IYUV and YUY2 it equals the input's. Building a decoded output type also sets
 * the planar flag and geometry that Transform uses later. The end-of-stream flags are shared by
 * StartStreaming, Transform and EndOfStream.
 */
#include "Filters/Maltrov/CAsfConversionFilter.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Filters/Common/FilterMessageBox.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/StreamFilterSetup.h"
#include "Filters/Maltrov/SignedVideo.h"
#include "Platform/DirectShow/KsInterfaces.h"
#include "Platform/DirectShow/WindowsMediaInterfaces.h"
#include "Platform/Formats/FormatGuids.h"

namespace {

constexpr WORD kAsfStream = 1;

// One attribute of stream 1 into `value`: S_OK, VFW_S_NO_MORE_ITEMS when missing, or the reader's failure.
HRESULT ReadAttribute(IWMHeaderInfo3* header, LPCWSTR name, BYTE* value, DWORD size) {
  WORD count = 0;
  // Called without an index array, this only returns how many entries carry the name; the second
  // call fills an array of that size. Both counts are checked because indices[0] is read
  // afterwards.
  HRESULT hr = header->GetAttributeIndices(kAsfStream, name, nullptr, nullptr, &count);
  if (hr != S_OK) return hr;
  if (count == 0) return VFW_S_NO_MORE_ITEMS;
  std::vector<WORD> indices(count);
  hr = header->GetAttributeIndices(kAsfStream, name, nullptr, indices.data(), &count);
  if (hr != S_OK) return hr;
  if (count == 0) return VFW_S_NO_MORE_ITEMS;
  std::vector<WCHAR> attributeName(1024);
  WORD nameLength = 1024;
  WMT_ATTR_DATATYPE type{};
  WORD language = 0;
  // Goes in as the capacity of the value buffer, which keeps the reader from writing past it, and
  // comes back as the attribute's length.
  DWORD length = size;
  return header->GetAttributeByIndexEx(kAsfStream, indices[0], attributeName.data(), &nameLength, &type,
                                       &language, value, &length);
}

// Accepts null, so a caller can run the same cleanup whichever of its chained queries failed.
template <typename T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// JPEG2000 in an ASF file: the system's own FourCC, or the one that outside tools write.
bool IsAsfJpeg2000(const GUID& subtype) {
  return subtype == MEDIASUBTYPE_ZT2J || subtype == MEDIASUBTYPE_MJP2;
}

// The input sample's properties on the output sample: type-specific and sample flags, times, stream id and
// media times. The output keeps its own buffer, length and media type.
void CopySampleProperties(IMediaSample* in, IMediaSample* out) {
  IMediaSample2* from = nullptr;
  IMediaSample2* to = nullptr;
  if (SUCCEEDED(in->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&from))) &&
      SUCCEEDED(out->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&to)))) {
    AM_SAMPLE2_PROPERTIES properties{};
    AM_SAMPLE2_PROPERTIES own{};
    if (SUCCEEDED(from->GetProperties(sizeof properties, reinterpret_cast<BYTE*>(&properties))) &&
        SUCCEEDED(to->GetProperties(sizeof own, reinterpret_cast<BYTE*>(&own)))) {
      // A sample dropped before this one still makes it a discontinuity.
      properties.dwSampleFlags = (properties.dwSampleFlags & ~AM_SAMPLE_TYPECHANGED) |
                                 (own.dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY);
      // The input's media type must not travel on the output sample, so the pointer is cleared
      // together with the type-changed flag above.
      properties.pMediaType = nullptr;
      // SetProperties cannot move a sample to another buffer. The output's own pointer, capacity
      // and length go back in, and only flags, times and stream id come from the input.
      properties.lActual = own.lActual;
      properties.pbBuffer = own.pbBuffer;
      properties.cbBuffer = own.cbBuffer;
      to->SetProperties(sizeof properties, reinterpret_cast<const BYTE*>(&properties));
    }
  }
  ReleaseAndClear(from);
  ReleaseAndClear(to);
  // Media times are not part of AM_SAMPLE2_PROPERTIES and need their own call. Output samples are
  // reused by their allocator, so without an input time the old one has to be cleared.
  LONGLONG start = 0, stop = 0;
  if (in->GetMediaTime(&start, &stop) == S_OK)
    out->SetMediaTime(&start, &stop);
  else
    out->SetMediaTime(nullptr, nullptr);
}

}  // namespace

CUnknown* CAsfConversionFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  auto* filter = new (std::nothrow) CAsfConversionFilter(outer);
  if (result) *result = filter ? S_OK : E_OUTOFMEMORY;
  return filter;
}

CAsfConversionFilter::CAsfConversionFilter(LPUNKNOWN outer)
    : CTransformFilter("ASF JPEG2000 Handler", outer, CLSID_FormatConversionFilter) {}

HRESULT CAsfConversionFilter::CheckInputType(const CMediaType* in) {
  if (in == nullptr) return E_POINTER;
  if (*in->Type() != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
  // The format block must hold the header that SetMediaType copies.
  if (*in->FormatType() == FORMAT_VideoInfo) {
    if (in->FormatLength() < sizeof(VIDEOINFOHEADER) || in->Format() == nullptr)
      return VFW_E_TYPE_NOT_ACCEPTED;
  } else if (*in->FormatType() == FORMAT_VideoInfo2) {
    if (in->FormatLength() < sizeof(VIDEOINFOHEADER2) || in->Format() == nullptr)
      return VFW_E_TYPE_NOT_ACCEPTED;
  } else {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  const GUID& subtype = *in->Subtype();
  if (subtype != MEDIASUBTYPE_IYUV && !IsAsfJpeg2000(subtype) && subtype != MEDIASUBTYPE_YUY2)
    return VFW_E_TYPE_NOT_ACCEPTED;
  // This choice steers CompleteConnect, GetMediaType and Transform. A decoded subtype is also the
  // output subtype at once, while JPEG2000 leaves m_outputSubtype alone until
  // ReadAsfStreamAttributes has found the stream type. A rejected type returns earlier and changes
  // neither field.
  m_inputSubtype = subtype;
  if (!IsAsfJpeg2000(subtype)) m_outputSubtype = subtype;
  return S_OK;
}

HRESULT CAsfConversionFilter::CheckTransform(const CMediaType*, const CMediaType* out) {
  if (out == nullptr) return E_POINTER;
  // Only the major type and subtype are compared; the picture size of the proposed output is not
  // looked at here.
  if (*out->Type() != MEDIATYPE_Video || *out->Subtype() != m_outputSubtype) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CAsfConversionFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType* type) {
  if (direction == PINDIR_INPUT) {
    // Tells which of the two stored input headers is current, since only one of them is written
    // per call. Readers must go through this flag or InputAsVideoInfo2.
    m_inputIsVideoInfo2 = *type->FormatType() == FORMAT_VideoInfo2;
    if (m_inputIsVideoInfo2 && type->FormatLength() >= sizeof(VIDEOINFOHEADER2))
      std::memcpy(&m_inputFormat2, type->Format(), sizeof(VIDEOINFOHEADER2));
    else if (!m_inputIsVideoInfo2 && type->FormatLength() >= sizeof(VIDEOINFOHEADER))
      std::memcpy(&m_inputFormat, type->Format(), sizeof(VIDEOINFOHEADER));
  } else if (type->FormatLength() >= sizeof(VIDEOINFOHEADER2)) {
    // Only the fixed header is kept, not bytes that follow it. The width stored here becomes the
    // output row length in Transform, and a shorter format block leaves the previous header in
    // place.
    std::memcpy(&m_outputFormat, type->Format(), sizeof(VIDEOINFOHEADER2));
  }
  return S_OK;
}

VIDEOINFOHEADER2 CAsfConversionFilter::InputAsVideoInfo2() const {
  return m_inputIsVideoInfo2 ? m_inputFormat2 : ToVideoInfo2(m_inputFormat);
}

HRESULT CAsfConversionFilter::GetMediaType(int position, CMediaType* type) {
  if (type == nullptr) return E_POINTER;
  // The output type is derived entirely from the input, so there is nothing to offer until the
  // input pin is connected.
  if (m_pInput == nullptr || !m_pInput->IsConnected()) return E_UNEXPECTED;
  if (IsAsfJpeg2000(m_inputSubtype)) return GetAsfMediaType(position, type);
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return GetDecodedMediaType(type);
}

// Goes from the pin to its owning filter, from there through IServiceProvider to the reader, and
// from the reader to its header interface. A failure at any step gives VFW_S_NO_MORE_ITEMS, after
// which GetAsfMediaType offers no type.
HRESULT CAsfConversionFilter::ReadAsfStreamAttributes(IPin* upstream) {
  PIN_INFO info{};
  // QueryPinInfo hands over a reference to the filter, which is given back at the end of the
  // method.
  if (upstream == nullptr || FAILED(upstream->QueryPinInfo(&info)) || info.pFilter == nullptr)
    return VFW_S_NO_MORE_ITEMS;
  IServiceProvider* services = nullptr;
  IWMReaderAdvanced2* reader = nullptr;
  IWMHeaderInfo3* header = nullptr;
  HRESULT hr = VFW_S_NO_MORE_ITEMS;
  if (SUCCEEDED(info.pFilter->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services))) &&
      SUCCEEDED(services->QueryService(IID_IWMDRMReader, IID_IWMReaderAdvanced2,
                                       reinterpret_cast<void**>(&reader))) &&
      SUCCEEDED(reader->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&header)))) {
    GUID streamType{};
    // The stream type is read into a local and stored only when all three attributes were read, so
    // a partial set never changes m_outputSubtype. The header and format arrays are filled
    // directly and may already be overwritten in that case.
    if (ReadAttribute(header, u"wszStreamType", reinterpret_cast<BYTE*>(&streamType), sizeof streamType) ==
            S_OK &&
        ReadAttribute(header, u"wszStreamHeader", m_asfStreamHeader.data(), m_asfStreamHeader.size()) ==
            S_OK &&
        ReadAttribute(header, u"wszStreamFormat", m_asfStreamFormat.data(), m_asfStreamFormat.size()) ==
            S_OK) {
      m_outputSubtype = streamType;
      hr = S_OK;
    }
  }
  ReleaseAndClear(header);
  ReleaseAndClear(reader);
  ReleaseAndClear(services);
  info.pFilter->Release();
  return hr;
}

HRESULT CAsfConversionFilter::GetAsfMediaType(int position, CMediaType* type) {
  // Holds the result CompleteConnect stored for the input pin. Without the attributes there is no
  // stream type to name, so the list of types is empty.
  if (m_asfAttributes != S_OK) return VFW_S_NO_MORE_ITEMS;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  const BITMAPINFOHEADER& input = m_inputIsVideoInfo2 ? m_inputFormat2.bmiHeader : m_inputFormat.bmiHeader;
  const std::optional<int> number = ChooseConversionTemplate(m_outputSubtype, input.biWidth, input.biHeight);
  if (!number) return E_FAIL;
  // The dereference relies on ChooseConversionTemplate returning only 0 to 7, the numbers for
  // which ConversionTemplate has a value.
  VIDEOINFOHEADER2 format = *ConversionTemplate(*number);
  // The template supplies bit rate, frame time, interlace flags and aspect ratio, but its whole
  // bitmap header gives way to the input's, so size and bit depth stay those of the real stream.
  format.bmiHeader = input;
  type->InitMediaType();
  type->SetType(&MEDIATYPE_Video);
  type->SetSubtype(&m_outputSubtype);
  type->SetVariableSize();
  // Computed in 64 bits and capped to fit the 32-bit field. A 1920 by 1080 input at 24 bits gives
  // 24 * 1080 * 1920 / 8 = 6220800 bytes; llabs allows for a negative, top-down height.
  const long long size =
      static_cast<long long>(input.biBitCount) * std::llabs(input.biHeight) * std::llabs(input.biWidth) / 8;
  type->lSampleSize = static_cast<ULONG>(size > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : size);
  type->SetFormatType(&FORMAT_VideoInfo2);
  if (!type->SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof format)) return E_OUTOFMEMORY;
  return S_OK;
}

// Besides filling the type, this sets m_iyuv and m_planar, which Transform reads to pick and run
// its conversion.
HRESULT CAsfConversionFilter::GetDecodedMediaType(CMediaType* type) {
  const VIDEOINFOHEADER2 input = InputAsVideoInfo2();
  std::optional<VIDEOINFOHEADER2> format;
  type->InitMediaType();
  type->SetType(&MEDIATYPE_Video);
  type->SetFormatType(&FORMAT_VideoInfo2);
  if (m_inputSubtype == MEDIASUBTYPE_IYUV) {
    m_iyuv = true;
    format = PlanarOutputFormat(input);
    if (!format) return E_FAIL;
    m_planar = PlanarGeometryFor(input.bmiHeader.biHeight);
    type->SetSubtype(&MEDIASUBTYPE_IYUV);
    type->SetVariableSize();
    type->lSampleSize = 1;
  } else {
    m_iyuv = false;
    // An input width or height of 0 is replaced from the last output format that SetMediaType
    // stored.
    format = Yuy2OutputFormat(input, m_outputFormat.bmiHeader.biWidth, m_outputFormat.bmiHeader.biHeight);
    if (!format) return E_FAIL;
    type->SetSubtype(&MEDIASUBTYPE_YUY2);
    // The whole frame: two bytes for every pixel.
    type->SetSampleSize(format->bmiHeader.biSizeImage);
  }
  if (!type->SetFormat(reinterpret_cast<const BYTE*>(&*format), sizeof *format)) return E_OUTOFMEMORY;
  return S_OK;
}

HRESULT CAsfConversionFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (allocator == nullptr || request == nullptr) return E_POINTER;
  if (m_pInput == nullptr || !m_pInput->IsConnected()) return E_UNEXPECTED;
  IMemAllocator* inputAllocator = nullptr;
  HRESULT hr = m_pInput->GetAllocator(&inputAllocator);
  if (FAILED(hr)) return hr;
  ALLOCATOR_PROPERTIES input{};
  hr = inputAllocator->GetProperties(&input);
  // GetAllocator returned a reference, which is dropped before the result is tested so that the
  // failure path does not leak it.
  inputAllocator->Release();
  if (FAILED(hr)) return hr;
  if (request->cbBuffer == 0) request->cBuffers = 16;
  request->cbAlign = 1;
  // The output buffer is at least as large as the input's. A JPEG2000 segment is never longer than
  // the sample it is copied from, so it fits.
  if (request->cbBuffer < input.cbBuffer) request->cbBuffer = input.cbBuffer;
  ALLOCATOR_PROPERTIES actual{};
  hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may succeed and still grant less than was asked, so the size actually granted
  // decides.
  return actual.cbBuffer < input.cbBuffer ? E_FAIL : S_OK;
}

HRESULT CAsfConversionFilter::StartStreaming() {
  // Both flags belong to one run. If m_endOfStream stayed set, Transform would drop every sample
  // of the next run toward a kernel-streaming filter.
  m_endOfStream = false;
  m_completionSent = false;
  return S_OK;
}

HRESULT CAsfConversionFilter::Transform(IMediaSample* in, IMediaSample* out) {
  // S_FALSE tells the base class not to deliver the output sample. After the end of stream the
  // kernel-streaming filter has been stopped and should get nothing more.
  if (m_endOfStream && m_downstreamIsKs) return S_FALSE;
  AM_MEDIA_TYPE* changed = nullptr;
  // The filter downstream can attach a new type to an output sample, for example one with wider
  // rows. It has to be applied before the conversion below, which takes its row length from
  // m_outputFormat.
  if (out->GetMediaType(&changed) == S_OK && changed != nullptr) {
    const CMediaType type(*changed);
    m_pOutput->SetMediaType(&type);
    // GetMediaType allocated this structure for the caller; the CMediaType above holds its own
    // copy.
    DeleteMediaType(changed);
  }
  CopySampleProperties(in, out);
  BYTE* source = nullptr;
  BYTE* target = nullptr;
  HRESULT hr = in->GetPointer(&source);
  if (FAILED(hr)) return hr;
  hr = out->GetPointer(&target);
  if (FAILED(hr)) return hr;
  const LONG n = in->GetActualDataLength();
  // An input without data skips the conversion but still returns S_OK, so the output goes on with
  // the copied times and flags.
  if (n <= 0) return S_OK;
  const std::span<const BYTE> input(source, static_cast<std::size_t>(n));
  // Spans the buffer's capacity, not its current data length, because this is the limit the
  // converters check before writing.
  const std::span<BYTE> output(target, static_cast<std::size_t>(out->GetSize() > 0 ? out->GetSize() : 0));

  std::optional<std::size_t> length;
  // JPEG2000 is tested first because m_iyuv is set only while a decoded type is built and may
  // still hold the value of an earlier connection.
  if (IsAsfJpeg2000(m_inputSubtype)) {
    length = CopyFirstSegment(input, output);
  } else if (m_iyuv) {
    length = ConvertPlanar(input, output, m_planar);
  } else {
    length = ConvertYuy2(input, output, InputAsVideoInfo2().bmiHeader.biWidth,
                         m_outputFormat.bmiHeader.biWidth, std::labs(m_outputFormat.bmiHeader.biHeight));
  }
  // A sample too short for its frame, or a frame too large for the output buffer, is dropped.
  if (!length) return S_FALSE;
  out->SetActualDataLength(static_cast<LONG>(*length));
  return S_OK;
}

HRESULT CAsfConversionFilter::EndOfStream() {
  m_endOfStream = true;
  // m_completionSent limits the event and the stop to one per run, even if the end of stream is
  // signalled again before StartStreaming.
  if (m_downstreamIsKs && !m_completionSent && m_pOutput != nullptr && m_pOutput->GetConnected() != nullptr) {
    m_completionSent = true;
    PIN_INFO info{};
    if (SUCCEEDED(m_pOutput->GetConnected()->QueryPinInfo(&info)) && info.pFilter != nullptr) {
      // The filter is named as the event's source. The reference from QueryPinInfo keeps it alive
      // through Stop and is released only afterwards.
      NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(info.pFilter));
      info.pFilter->Stop();
      info.pFilter->Release();
    }
  }
  return CTransformFilter::EndOfStream();
}

HRESULT CAsfConversionFilter::CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) {
  // The ASF reader's stream attributes are read while its own connection call holds the reader, so that
  // the output's type negotiation later needs no lock of the filter upstream.
  if (direction == PINDIR_INPUT)
    m_asfAttributes = IsAsfJpeg2000(m_inputSubtype) && receivePin != nullptr
                          ? ReadAsfStreamAttributes(receivePin)
                          : VFW_S_NO_MORE_ITEMS;
  // Only the presence of IKsPin matters, so the interface is released at once. The flag is renewed
  // with each output connection and switches on the special handling in EndOfStream and Transform.
  if (direction == PINDIR_OUTPUT && receivePin != nullptr) {
    IKsPin* ks = nullptr;
    m_downstreamIsKs = SUCCEEDED(receivePin->QueryInterface(IID_IKsPin, reinterpret_cast<void**>(&ks)));
    if (ks) ks->Release();
  }
  return S_OK;
}

/*
 * Serves a local ASF file as a DirectShow source: Load opens and measures the file, then the pin's
 * thread pulls packets out of libavformat one at a time. The filter's state lock covers file name
 * and attributes; the Stream's own mutex covers demuxer, media type and packet size, and Load
 * takes it inside the first. A file has to be loaded before the pin can offer a type. Attributes
 * are read from tags at Load, copied into the filter, and copied again into each WMReader.
 */
#include "Platform/DirectShow/OutsideFilters/AsfReader.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "Platform/Com/ComObject.h"
#include "Platform/Com/OleString.h"
#include "Platform/DirectShow/CMediaType.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/DirectShow/WideText.h"
#include "Platform/Files/Paths.h"

namespace {

// libavformat's messages go to the process's debug output, errors only: its warnings (such as "Could not
// find codec parameters" for a codec it has no decoder parameters for) are expected on every load.
void QuietAvLog(void* /*context*/, int level, const char* format, va_list arguments) {
  // Levels grow with verbosity, so this drops warnings and everything chattier.
  if (level > AV_LOG_ERROR) return;
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::fprintf(stderr, "ASF reader: %s", text);
}

// The log callback is process-wide, so it is installed once; call_once also covers two readers
// loading at the same time.
void RouteAvLogOnce() {
  static std::once_flag routed;
  std::call_once(routed, [] { av_log_set_callback(QuietAvLog); });
}

// Opens a local file as ASF and nothing else: no other protocol (a name like an http URL is a file name
// here), and no probing, so that no playlist or other container is followed.
int OpenLocalAsf(AVFormatContext** context, const std::string& path) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  // The "file:" prefix keeps a colon in the name from being read as a protocol. On failure the
  // context is left null, so the caller has nothing to close.
  const int result =
      avformat_open_input(context, ("file:" + path).c_str(), av_find_input_format("asf"), &options);
  // avformat_open_input swaps the dictionary for one holding the options it did not use, so it
  // needs freeing on success and failure alike.
  av_dict_free(&options);
  return result;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts exactly two digits per byte: "0aFF" with bytes = 2 gives 0x0A, 0xFF. A missing tag
// arrives as empty text and fails the length test. Use out only when the result is true; a bad
// digit leaves it partly filled.
bool ParseHex(const std::string& text, size_t bytes, std::vector<BYTE>& out) {
  if (text.size() != bytes * 2) return false;
  out.clear();
  for (size_t i = 0; i < bytes; ++i) {
    int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<BYTE>(hi << 4 | lo));
  }
  return true;
}

// The file's attributes for stream 1, from the text tags that carry them.
std::vector<CAsfReader::Attribute> ReadAttributes(AVFormatContext* context, AVStream* stream) {
  std::vector<CAsfReader::Attribute> attributes;
  // A tag on the stream wins over one of the same name on the container; absent in both gives
  // empty text, and the attribute is then left out.
  auto tag = [&](const char* name) -> std::string {
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, name, nullptr, 0);
    if (entry == nullptr) entry = av_dict_get(context->metadata, name, nullptr, 0);
    return entry != nullptr && entry->value != nullptr ? std::string(entry->value) : std::string();
  };
  if (auto guid = com::GuidFromString(tag("wszStreamType"))) {
    std::vector<BYTE> value(sizeof(GUID));
    std::memcpy(value.data(), &*guid, sizeof(GUID));
    attributes.push_back({u"wszStreamType", WMT_TYPE_GUID, value});
  }
  std::vector<BYTE> bytes;
  if (ParseHex(tag("wszStreamHeader"), 16, bytes))
    attributes.push_back({u"wszStreamHeader", WMT_TYPE_BINARY, bytes});
  if (ParseHex(tag("wszStreamFormat"), 4, bytes))
    attributes.push_back({u"wszStreamFormat", WMT_TYPE_BINARY, bytes});
  return attributes;
}

// The reader handed out as a service: its header information answers the attributes read at Load.
class WMReader final : public com::Object<com::Implements<IWMReaderAdvanced2, IID_IWMReaderAdvanced2>,
                                          com::Implements<IWMHeaderInfo3, IID_IWMHeaderInfo3>> {
 public:
  explicit WMReader(std::vector<CAsfReader::Attribute> attributes) : m_attributes(std::move(attributes)) {}

  // A file read from disk has no reception to count.
  HRESULT GetStatistics(WM_READER_STATISTICS* statistics) override {
    return statistics == nullptr ? E_POINTER : E_NOTIMPL;
  }

  // On entry *count is the room in indices, on return the number of matches; with indices null it
  // only counts. A stream other than 1 gives S_OK and zero. If the room runs out, *count keeps its
  // input value.
  HRESULT GetAttributeIndices(WORD streamNumber, LPCWSTR name, WORD* /*language*/, WORD* indices,
                              WORD* count) override {
    if (name == nullptr || count == nullptr) return E_POINTER;
    WORD found = 0;
    if (streamNumber == 1) {
      for (size_t i = 0; i < m_attributes.size(); ++i) {
        if (m_attributes[i].name != name) continue;
        if (indices != nullptr) {
          if (found >= *count) return ASF_E_BUFFERTOOSMALL;
          // The index is the position in m_attributes, which GetAttributeByIndexEx takes back; the
          // list does not change after construction, so it stays valid.
          indices[found] = static_cast<WORD>(i);
        }
        ++found;
      }
    }
    *count = found;
    return S_OK;
  }

  // A null name or value asks only for its length. Both lengths are written even when a buffer is
  // too small, so the caller can enlarge it and call again; a part that fits is still copied.
  HRESULT GetAttributeByIndexEx(WORD streamNumber, WORD index, LPWSTR name, WORD* nameLength,
                                WMT_ATTR_DATATYPE* type, WORD* language, BYTE* value,
                                DWORD* valueLength) override {
    if (nameLength == nullptr || valueLength == nullptr) return E_POINTER;
    if (streamNumber != 1 || index >= m_attributes.size()) return ASF_E_NOTFOUND;
    const auto& attribute = m_attributes[index];
    // Name lengths count the terminator: "wszStreamType" needs 14.
    WORD neededName = static_cast<WORD>(attribute.name.size() + 1);
    DWORD neededValue = static_cast<DWORD>(attribute.value.size());
    if (type != nullptr) *type = attribute.type;
    if (language != nullptr) *language = 0;
    bool shortName = name != nullptr && *nameLength < neededName;
    bool shortValue = value != nullptr && *valueLength < neededValue;
    if (name != nullptr && !shortName) dshow::CopyWide(name, *nameLength, attribute.name.c_str());
    if (value != nullptr && !shortValue) std::memcpy(value, attribute.value.data(), neededValue);
    *nameLength = neededName;
    *valueLength = neededValue;
    return shortName || shortValue ? ASF_E_BUFFERTOOSMALL : S_OK;
  }

 private:
  ~WMReader() override = default;
  std::vector<CAsfReader::Attribute> m_attributes;
};

}  // namespace

// The output pin: one packet of the video stream per sample.
class CAsfReader::Stream : public CSourceStream {
 public:
  Stream(CAsfReader* filter, HRESULT* result)
      : CSourceStream("ASF reader output", result, filter, u"Raw Video 0") {}
  ~Stream() override { Close(); }

  // Derives everything the pin offers: packet limit, media type, frame time and attributes. The
  // previous file is closed first, so a failure does not bring it back.
  HRESULT Open(const std::string& path) {
    std::lock_guard lock(m_fileLock);
    CloseLocked();
    RouteAvLogOnce();
    AVFormatContext* context = nullptr;
    if (OpenLocalAsf(&context, path) != 0) return VFW_E_INVALID_FILE_FORMAT;
    if (avformat_find_stream_info(context, nullptr) < 0) {
      avformat_close_input(&context);
      return VFW_E_INVALID_FILE_FORMAT;
    }
    int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
      avformat_close_input(&context);
      return VFW_E_INVALID_FILE_FORMAT;
    }
    m_context = context;
    m_streamIndex = index;
    AVStream* stream = context->streams[index];
    // The largest packet sizes the buffers.
    m_maxPacket = 0;
    // Finding the largest packet takes a read through the whole file, so loading time grows with
    // its size; without the seek afterwards, FillBuffer would meet the end at once.
    AVPacket* packet = av_packet_alloc();
    while (packet != nullptr && av_read_frame(context, packet) >= 0) {
      if (packet->stream_index == index && packet->size > m_maxPacket) m_maxPacket = packet->size;
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    av_seek_frame(context, index, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    if (m_maxPacket == 0) m_maxPacket = 1;

    DWORD fourCC = stream->codecpar->codec_tag;
    if (fourCC == 0 && stream->codecpar->codec_id == AV_CODEC_ID_JPEG2000)
      fourCC = MAKEFOURCC('Z', 'T', '2', 'J');
    m_mt.InitMediaType();
    m_mt.SetType(&MEDIATYPE_Video);
    GUID subtype = FourCCSubtype(fourCC);
    m_mt.SetSubtype(&subtype);
    m_mt.SetFormatType(&FORMAT_VideoInfo);
    m_mt.SetTemporalCompression(FALSE);
    m_mt.SetVariableSize();
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(m_mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (info == nullptr) return E_OUTOFMEMORY;
    // Frame time is in 100 ns units: 25/1 gives 10000000 * 1 / 25 = 400000, and 30000/1001 gives
    // 333666. r_frame_rate steps in when no average is known.
    AVRational rate = stream->avg_frame_rate.num != 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) info->AvgTimePerFrame = 10000000LL * rate.den / rate.num;
    m_avgTimePerFrame = info->AvgTimePerFrame;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = stream->codecpar->width;
    info->bmiHeader.biHeight = stream->codecpar->height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 24;
    info->bmiHeader.biCompression = fourCC;
    info->bmiHeader.biSizeImage = static_cast<DWORD>(m_maxPacket);
    m_attributes = ReadAttributes(context, stream);
    return S_OK;
  }

  const std::vector<Attribute>& Attributes() const { return m_attributes; }
  CMediaType Type() {
    std::lock_guard lock(m_fileLock);
    return m_mt;
  }

  HRESULT GetMediaType(CMediaType* type) override {
    std::lock_guard lock(m_fileLock);
    if (m_context == nullptr) return E_UNEXPECTED;
    *type = m_mt;
    return S_OK;
  }
  using CSourceStream::GetMediaType;

  // A buffer has to hold the largest packet, since FillBuffer skips packets that do not fit; an
  // allocator granting less is refused. The lock is released before the allocator is called.
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    int size;
    {
      std::lock_guard lock(m_fileLock);
      size = m_maxPacket;
    }
    if (request->cBuffers == 0) request->cBuffers = 4;
    request->cbBuffer = size;
    if (request->cbAlign == 0) request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < size ? E_FAIL : S_OK;
  }

  // Returning S_FALSE makes CSourceStream end the stream. A read error looks the same as the end
  // of the file here, as both make av_read_frame negative.
  HRESULT FillBuffer(IMediaSample* sample) override {
    std::lock_guard lock(m_fileLock);
    if (m_context == nullptr) return S_FALSE;
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr) return E_OUTOFMEMORY;
    HRESULT result = S_FALSE;  // the end of the file ends the stream
    while (av_read_frame(m_context, packet) >= 0) {
      if (packet->stream_index != m_streamIndex || packet->size > sample->GetSize()) {
        av_packet_unref(packet);
        continue;
      }
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      std::memcpy(data, packet->data, static_cast<size_t>(packet->size));
      sample->SetActualDataLength(packet->size);
      AVStream* stream = m_context->streams[m_streamIndex];
      // Times count from the stream's start: with a time base of 1/1000, start_time 3000 and pts
      // 3040, the start is 40 ms = 400000 units, and the stop lies one frame time later. With
      // neither pts nor dts, SetTime is not called.
      int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (pts != AV_NOPTS_VALUE) {
        int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        REFERENCE_TIME start = av_rescale_q(pts - origin, stream->time_base, AVRational{1, 10000000});
        REFERENCE_TIME stop = start + m_avgTimePerFrame;
        sample->SetTime(&start, &stop);
      }
      sample->SetSyncPoint((packet->flags & AV_PKT_FLAG_KEY) != 0);
      sample->SetDiscontinuity(m_first);
      m_first = false;
      av_packet_unref(packet);
      result = S_OK;
      break;
    }
    av_packet_free(&packet);
    return result;
  }

 private:
  void Close() {
    std::lock_guard lock(m_fileLock);
    CloseLocked();
  }
  // Needs m_fileLock held. std::mutex is not recursive, so Open, which already holds it, has to
  // call this rather than Close.
  void CloseLocked() {
    if (m_context != nullptr) avformat_close_input(&m_context);
    m_context = nullptr;
  }

  std::mutex m_fileLock;  // guards the demuxer between Load and the streaming thread
  AVFormatContext* m_context = nullptr;
  int m_streamIndex = -1;
  int m_maxPacket = 0;
  REFERENCE_TIME m_avgTimePerFrame = 0;
  bool m_first = true;
  CMediaType m_mt;
  std::vector<Attribute> m_attributes;
};

CAsfReader::CAsfReader(LPUNKNOWN outer, HRESULT* result)
    : CSource("ASF reader", outer, CLSID_WMAsfReader, result) {
  m_pStream = new (std::nothrow) Stream(this, result);
  if (m_pStream == nullptr && result != nullptr) *result = E_OUTOFMEMORY;
}

CAsfReader::~CAsfReader() = default;  // CSource deletes the pin

CUnknown* CAsfReader::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  auto* reader = new (std::nothrow) CAsfReader(outer, result);
  if (reader == nullptr && result != nullptr) *result = E_OUTOFMEMORY;
  return reader;
}

// The casts pick the matching base: the class inherits IUnknown through several interfaces, and
// the caller needs the vtable of the one it asked for.
HRESULT CAsfReader::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IFileSourceFilter) return GetInterface(static_cast<IFileSourceFilter*>(this), object);
  if (iid == IID_IServiceProvider) return GetInterface(static_cast<IServiceProvider*>(this), object);
  return CSource::NonDelegatingQueryInterface(iid, object);
}

HRESULT CAsfReader::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* /*type*/) {
  if (fileName == nullptr) return E_POINTER;
  CAutoLock lock(&m_cStateLock);
  // Open changes the media type and packet size, which a connected pin has already agreed with its
  // peer, so loading is refused once connected or running.
  if (!IsStopped() || m_pStream->IsConnected()) return VFW_E_WRONG_STATE;
  std::string path = ztc::files::NativePath(com::ToUtf8(fileName)).string();
  HRESULT hr = m_pStream->Open(path);
  if (FAILED(hr)) return hr;
  m_fileName = fileName;
  m_attributes = m_pStream->Attributes();
  return S_OK;
}

// The caller owns the name, a task memory copy, and the format block of the deep-copied type.
// E_FAIL until a file has been loaded.
HRESULT CAsfReader::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) {
  if (fileName == nullptr) return E_POINTER;
  CAutoLock lock(&m_cStateLock);
  *fileName = nullptr;
  if (m_fileName.empty()) return E_FAIL;
  *fileName = dshow::TaskWideCopy(m_fileName.c_str());
  if (*fileName == nullptr) return E_OUTOFMEMORY;
  if (type != nullptr) {
    CMediaType current = m_pStream->Type();
    CopyMediaType(type, &current);
  }
  return S_OK;
}

// Copies the attributes under the lock so that the new reader is independent of later loads and of
// this filter's lifetime.
HRESULT CAsfReader::QueryService(REFGUID service, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (service != IID_IWMDRMReader) return E_NOINTERFACE;
  std::vector<Attribute> attributes;
  {
    CAutoLock lock(&m_cStateLock);
    if (m_fileName.empty()) return E_FAIL;
    attributes = m_attributes;
  }
  auto* reader = new (std::nothrow) WMReader(std::move(attributes));
  if (reader == nullptr) return E_OUTOFMEMORY;
  // This reference spans QueryInterface: if iid is refused, Release gives up the only one and the
  // reader goes away; otherwise the caller's reference keeps it.
  reader->AddRef();
  HRESULT hr = reader->QueryInterface(iid, object);
  reader->Release();
  return hr;
}

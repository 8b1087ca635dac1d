/*
 * Plays a stream file or an MXF file as the samples of a DirectShow source pin. LoadFile inspects
 * the file and fills the owner filter's raw frame format and media type, from which the connection
 * methods answer, so it has to succeed before a pin can be connected usefully. While streaming,
 * FillBuffer reads one record or picture element per call, stamps it from a frame counter and
 * waits for its turn. Loading, delivery, thread start and rewinding share the file position and
 * the counter under the pin lock.
 */
#include "Filters/Corrasin/CStreamFileOutputPin.h"

#include <array>
#include <cstring>

#include "Filters/Common/FilterMessageBox.h"
#include "Filters/Common/StreamFile.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Corrasin/CStreamFileSourceFilter.h"
#include "Filters/Corrasin/SourceFileInspection.h"
#include "Filters/Corrasin/SourceMediaFormat.h"
#include "Include/BoardProperties.h"
#include "Include/MediaSubtypes.h"
#include "Platform/Com/OleString.h"
#include "Platform/DirectShow/KsInterfaces.h"
#include "Platform/Formats/VideoFormats.h"

namespace {

constexpr char16_t kCouldNotOpen[] =
    u"Could not open binary source file. Please pick a valid file or you will not be able to render the "
    u"output pin.";
constexpr char16_t kWrongFormat[] =
    u"Binary file is the wrong format. Please pick a valid file or you will not be able to render the output "
    u"pin.";

// Begins with a space because it is appended to sentences that already end in a full stop.
constexpr char16_t kPickAnother[] =
    u" Please pick a valid file or you will not be able to render the output pin.";

void ShowError(std::u16string_view text) {
  OutputDebugText(text);
  FilterMessageBox(text, kCorrasinErrorCaption, MB_OK | MB_ICONERROR);
}

// Why a file is refused, in the words of the wrong-format message for stream files.
std::u16string LoadFailureText(eLoadFailure failure, std::uint64_t offset) {
  const std::u16string at = com::ToOleString(std::to_string(offset));
  switch (failure) {
    case eLoadFailure::MxfNoPicture:
      return std::u16string(u"The MXF file holds no JPEG2000 picture element.") + kPickAnother;
    case eLoadFailure::MxfBadLength:
      return u"The MXF file has a length field that cannot be read at offset " + at + u"." + kPickAnother;
    case eLoadFailure::MxfCut:
      return u"The MXF file is cut short: the item at offset " + at + u" runs past the end of the file." +
             kPickAnother;
    case eLoadFailure::MxfTooLarge:
      return u"The MXF picture element at offset " + at + u" is too large to play." + kPickAnother;
    // LoadFile asks for a text only after a failure, so None does not reach this point from there.
    case eLoadFailure::WrongFormat:
    case eLoadFailure::None:
      break;
  }
  return kWrongFormat;
}

}  // namespace

CStreamFileOutputPin::CStreamFileOutputPin(HRESULT* result, CStreamFileSourceFilter* filter)
    : CSourceStream("Stream file output", result, filter, u"Out"), m_pOwner(filter) {}

CStreamFileOutputPin::~CStreamFileOutputPin() = default;

// The casts pick the base subobject whose method table belongs to the requested interface; other
// interfaces are left to the base class.
HRESULT CStreamFileOutputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IRawFrameInfo) return GetInterface(static_cast<IRawFrameInfo*>(this), object);
  if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
  return CSourceStream::NonDelegatingQueryInterface(iid, object);
}

// Copied under the pin lock, so a caller cannot get a format that LoadFile has only half replaced.
HRESULT CStreamFileOutputPin::GetFrameFormat(tRawFrameFormat* format) {
  CAutoLock lock(&m_pinLock);
  *format = m_pOwner->RawFrameFormat();
  return S_OK;
}

HRESULT CStreamFileOutputPin::LoadFile(const std::string& ansiName) {
  CAutoLock lock(&m_pinLock);
  if (!m_file.Open(ansiName)) {
    ShowError(kCouldNotOpen);
    return E_FAIL;
  }
  // The mode of the previous load goes in as an input; the one found replaces it only once the
  // file is accepted.
  const tInspectedFile found = InspectSourceFile(m_file, m_mxf, m_videoMode);
  // A reference, so the assignment below changes the owner's format, which GetFrameFormat and
  // CompleteConnect hand out.
  tRawFrameFormat& format = m_pOwner->RawFrameFormat();
  format = found.format;  // nothing of an earlier file's format carries over
  m_fileKind = found.kind;
  m_raw = found.raw;
  if (found.failure != eLoadFailure::None) {
    ShowError(LoadFailureText(found.failure, found.failureOffset));
    // FillBuffer tests IsOpen before it reads a stream record, so closing keeps a refused stream
    // file from being played.
    m_file.Close();
    return E_FAIL;
  }
  m_videoMode = found.videoMode;
  m_maximumSampleSize = found.maximumSampleSize;

  const tSourceMediaFormat media =
      BuildSourceMediaFormat(static_cast<BYTE>(m_videoMode.load()), m_raw, format, found.siz);
  CMediaType& type = m_pOwner->StoredMediaType();
  // A second Load replaces the type of the first: its format block is freed first.
  type.ResetFormatBuffer();
  // This clears the whole structure, including the pointer to the format block, which is why the
  // block has to be released before it.
  type.InitMediaType();
  type.SetType(&MEDIATYPE_Video);
  type.SetSubtype(&media.subtype);
  type.SetFormatType(&FORMAT_VideoInfo2);
  type.SetTemporalCompression(FALSE);
  if (!type.SetFormat(media.block.data(), static_cast<ULONG>(media.block.size()))) {
    m_file.Close();
    return E_OUTOFMEMORY;
  }
  m_frameRate = media.frameRate;
  m_pacer.SetFrameRate(m_frameRate);
  // This is the upper limit, not the length of each sample: FillBuffer sets the actual length,
  // DecideBufferSize asks for buffers of this size and CheckMediaType compares it.
  type.SetSampleSize(m_maximumSampleSize);
  type.bFixedSizeSamples = TRUE;
  return S_OK;
}

REFERENCE_TIME CStreamFileOutputPin::AvgTimePerFrame() const {
  const CMediaType& type = m_pOwner->StoredMediaType();
  // With no format block, as before the first load, the frame time is 0. Otherwise it is in units
  // of 100 ns, so 25 frames per second give 400000.
  if (type.FormatLength() < sizeof(VIDEOINFOHEADER2)) return 0;
  VIDEOINFOHEADER2 header;
  std::memcpy(&header, type.Format(), sizeof header);
  return header.AvgTimePerFrame;
}

HRESULT CStreamFileOutputPin::CheckMediaType(const CMediaType* type) {
  if (type == nullptr) return E_POINTER;
  const CMediaType& stored = m_pOwner->StoredMediaType();
  if (m_videoMode == 4) {
    // A raw file offers raw frames; a compressed file of custom size offers its code-streams.
    return *type->Subtype() == *stored.Subtype() ? S_OK : E_FAIL;
  }
  if (*type->Subtype() != MEDIASUBTYPE_J2kCompressed) return E_FAIL;
  // The size must equal the one LoadFile stored, so a compressed type made for a file with another
  // maximum is refused.
  return type->GetSampleSize() == stored.GetSampleSize() ? S_OK : E_FAIL;
}

HRESULT CStreamFileOutputPin::GetMediaType(CMediaType* type) {
  if (type == nullptr) return E_POINTER;
  CAutoLock lock(m_pFilter->pStateLock());
  return type->Set(m_pOwner->StoredMediaType());
}

HRESULT CStreamFileOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (allocator == nullptr || request == nullptr) return E_POINTER;
  CAutoLock lock(m_pFilter->pStateLock());
  // A buffer count asked for by the other side is kept; only a count of zero is replaced.
  if (request->cBuffers == 0) request->cBuffers = 8;
  request->cbBuffer = static_cast<LONG>(m_maximumSampleSize);
  ALLOCATOR_PROPERTIES actual{};
  HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may succeed and still grant less than was asked, and a smaller buffer might not
  // hold the largest sample.
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

// For mode 4 the raw frame format is offered to the downstream filter first, because the base
// class call at the end goes on to negotiate the buffers. A filter without the property set, or
// one that refuses the value, does not stop the connection.
HRESULT CStreamFileOutputPin::CompleteConnect(IPin* receivePin) {
  if (m_videoMode == 4 && receivePin != nullptr) {
    PIN_INFO info{};
    if (SUCCEEDED(receivePin->QueryPinInfo(&info)) && info.pFilter != nullptr) {
      IKsPropertySet* properties = nullptr;
      if (SUCCEEDED(
              info.pFilter->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&properties)))) {
        tRawFrameFormat format = m_pOwner->RawFrameFormat();
        properties->Set(KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_RAWFRAMEFORMAT, nullptr, 0, &format,
                        sizeof format);
        properties->Release();
      }
      // QueryPinInfo returned the filter with a reference added, which is given back here whether
      // or not it has the property set.
      info.pFilter->Release();
    }
  }
  return CSourceStream::CompleteConnect(receivePin);
}

// Time stamps start from zero again with each streaming thread, but the file is not moved: reading
// goes on from where it stands.
HRESULT CStreamFileOutputPin::OnThreadCreate() {
  CAutoLock lock(&m_pinLock);
  m_frameCounter = 0;
  m_pacer.Restart();
  return S_OK;
}

HRESULT CStreamFileOutputPin::FillBuffer(IMediaSample* sample) {
  CAutoLock lock(&m_pinLock);
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || data == nullptr) return E_POINTER;
  // A negative size is raised to 0, since the cast would otherwise turn it into a huge span.
  const std::span<BYTE> buffer(data, static_cast<std::size_t>(std::max<LONG>(sample->GetSize(), 0)));

  bool ok = true;
  tSourceSample read;
  if (m_fileKind == kFileKindMxf) {
    ok = m_mxf.ReadElement(buffer, read.length);
  } else if (m_fileKind == kFileKindStream && m_file.IsOpen()) {
    ok = m_raw ? m_records.ReadNextRawRecord(buffer, m_pOwner->RawFrameFormat(), read)
               : m_records.ReadNextSampleRecord(buffer, read);
  }
  // Added before stamping, so that empty periods leave a gap in time. With the counter at 10, 3
  // empty periods, a scale of 1 and a frame time of 400000, the sample runs from 5200000 to
  // 5600000 and the counter ends at 14.
  m_frameCounter += read.emptyPeriods;

  const REFERENCE_TIME scale = m_pOwner->TimeScale();
  const REFERENCE_TIME frame = AvgTimePerFrame();
  REFERENCE_TIME startTime = 0;
  REFERENCE_TIME stopTime = scale * frame;
  if (ok) {
    sample->SetActualDataLength(static_cast<LONG>(read.length));
    startTime = scale * m_frameCounter * frame;
    stopTime = startTime + scale * frame;
    ++m_frameCounter;
    sample->SetSyncPoint(m_raw ? TRUE : FALSE);
    sample->SetDiscontinuity(FALSE);
  } else {
    // The reader is back at the first record: the next call starts the file again.
    m_frameCounter = 0;
    sample->SetActualDataLength(0);
    sample->SetDiscontinuity(TRUE);
    sample->SetSyncPoint(FALSE);
  }
  sample->SetTime(&startTime, &stopTime);
  // A failed read is paced too, so that a file whose every record is bad does not flood the graph.
  m_pacer.Wait();
  // A failed read also returns success, with an empty sample, because another result would make
  // the base class loop stop streaming.
  return S_OK;
}

// Seeking: a rewind only.

HRESULT CStreamFileOutputPin::GetCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  *capabilities = AM_SEEKING_CanSeekAbsolute;
  return S_OK;
}

HRESULT CStreamFileOutputPin::CheckCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  const DWORD asked = *capabilities;
  *capabilities &= AM_SEEKING_CanSeekAbsolute;
  // Asking for absolute seeking alone gives S_OK, absolute with others S_FALSE and only others
  // E_FAIL. Asking for nothing gives S_OK.
  return *capabilities == asked ? S_OK : *capabilities != 0 ? S_FALSE : E_FAIL;
}

HRESULT CStreamFileOutputPin::IsFormatSupported(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  // S_FALSE is a success code too, so callers must compare with S_OK and not use SUCCEEDED.
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CStreamFileOutputPin::QueryPreferredFormat(GUID* format) {
  return GetTimeFormat(format);
}

HRESULT CStreamFileOutputPin::GetTimeFormat(GUID* format) {
  if (format == nullptr) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CStreamFileOutputPin::IsUsingTimeFormat(const GUID* format) {
  return IsFormatSupported(format);
}

HRESULT CStreamFileOutputPin::SetTimeFormat(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  // Nothing is stored, as media time is the one format accepted.
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT CStreamFileOutputPin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) {
  const DWORD positioning = currentFlags & AM_SEEKING_PositioningBitsMask;
  // Tested before the null check, so a call that sets only the stop position may pass null for the
  // current one.
  if (positioning == AM_SEEKING_NoPositioning) return S_OK;  // the stop position is not kept
  if (current == nullptr) return E_POINTER;
  // Only an absolute move to 0 is accepted; a relative move is refused even when its distance is
  // 0.
  if (positioning != AM_SEEKING_AbsolutePositioning || *current != 0) return E_NOTIMPL;
  // Deliveries hold the pin lock, so the file moves between two samples.
  CAutoLock lock(&m_pinLock);
  // The first record lies at a different place for each kind of file, and in stream files also
  // depends on whether they are raw.
  if (m_fileKind == kFileKindMxf) {
    m_file.Seek(m_mxf.FirstElementPosition());
  } else if (m_fileKind == kFileKindStream) {
    m_file.Seek(m_raw ? kRawFirstRecord : kCompressedFirstRecord);
  }
  m_frameCounter = 0;
  return S_OK;
}

HRESULT CStreamFileOutputPin::GetRate(double* rate) {
  if (rate == nullptr) return E_POINTER;
  *rate = 1.0;
  return S_OK;
}

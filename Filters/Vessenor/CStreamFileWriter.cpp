#include "Filters/Vessenor/CStreamFileWriter.h"

#include <new>
#include <thread>

#include "Filters/Common/FilterMessageBox.h"
#include "Filters/Common/StreamFile.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Vessenor/StreamFileHeaderChoice.h"
#include "Platform/Base/WinError.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/OleString.h"
#include "Platform/DirectShow/ClassFactoryTemplates.h"
#include "Platform/DirectShow/MediaType.h"

namespace {

constexpr char16_t kDiskFullText[] =
    u"The disk containing Dorvik file has run out of space, so the Dorvik filter has been "
    u"stopped.\r\n\r\nYou "
    u"must set a new Dorvik file name or restart the graph to clear this filter error.";

constexpr char16_t kNotCompressedText[] =
    u"The Dorvik filter records compressed video only, and this stream holds none (its first sample starts "
    u"with neither an NRW Header, a code-stream nor a JP2 file), so the Dorvik filter has been stopped and "
    u"nothing was recorded.";

std::u16string WriteFailedText(DWORD error) {
  const std::string reason =
      error == 0 ? std::string("the system reported no error code") : "system error " + std::to_string(error);
  return u"The Dorvik file could not be written (" + com::ToOleString(reason) +
         u"), so the Dorvik filter has been stopped. The file keeps the samples recorded before the "
         u"failure.\r\n\r\nYou must set a new Dorvik file name or restart the graph to clear this filter "
         u"error.";
}

// The box waits for the user on its own thread; it refers to nothing of the writer.
void ShowWriterWarning(std::u16string text) {
  try {
    std::thread([text] { FilterMessageBox(text, kWriterFailureCaption, MB_OK | MB_ICONWARNING); }).detach();
  } catch (const std::system_error&) {
    OutputDebugText(text);
  }
}

}  // namespace

// ---- filter

CStreamFileRenderFilter::CStreamFileRenderFilter(CStreamFileWriter* writer, LPUNKNOWN owner, CCritSec* lock,
                                                 HRESULT* result)
    : CBaseFilter("Stream file render filter", owner, lock, CLSID_StreamFileWriter, result),
      m_pWriter(writer) {}

CBasePin* CStreamFileRenderFilter::GetPin(int n) {
  return n == 0 ? m_pWriter->m_pPin : nullptr;
}

HRESULT CStreamFileRenderFilter::Run(REFERENCE_TIME start) {
  CAutoLock lock(m_pLock);
  m_pWriter->m_writeError = 0;
  m_pWriter->CloseFile();
  m_pWriter->OpenFile();  // no file: Run still succeeds and every sample is dropped
  const HRESULT hr = CBaseFilter::Run(start);
  m_pWriter->m_options.running = 1;
  return hr;
}

HRESULT CStreamFileRenderFilter::Pause() {
  CAutoLock lock(m_pLock);
  if (m_pWriter->m_writeError == 0) m_pWriter->m_options.running = 0;
  return CBaseFilter::Pause();
}

HRESULT CStreamFileRenderFilter::Stop() {
  CAutoLock lock(m_pLock);
  m_pWriter->CloseFile();
  m_pWriter->m_options.running = 0;
  m_pWriter->m_options.stripLocked = 0;
  return CBaseFilter::Stop();
}

// ---- input pin

CStreamFileInputPin::CStreamFileInputPin(CStreamFileWriter* writer, CBaseFilter* filter, CCritSec* lock,
                                         CCritSec* receiveLock, HRESULT* result)
    : CRenderedInputPin("Stream file input", filter, lock, result, u"Input"),
      m_pWriter(writer),
      m_pReceiveLock(receiveLock) {}

HRESULT CStreamFileInputPin::Receive(IMediaSample* sample) {
  HRESULT hr = S_OK;
  DWORD error = 0;
  {
    CAutoLock lock(m_pReceiveLock);
    if (!m_pWriter->m_file.IsOpen()) return S_OK;
    hr = m_pWriter->WriteSample(sample, error);
    // Only samples that are in the file count: after a failed write the count matches the records.
    if (hr == S_OK) {
      ++m_samples;
      m_bytes += static_cast<DWORD>(sample->GetActualDataLength());
    }
  }
  if (hr == VFW_E_TYPE_NOT_ACCEPTED)
    m_pWriter->OnStreamRefused();
  else if (FAILED(hr) && hr != E_POINTER)
    m_pWriter->OnWriteFailure(error);
  return hr;
}

HRESULT CStreamFileInputPin::EndOfStream() {
  // Waits until a Receive in progress has written its sample, so the end of the stream is handled
  // after it.
  CAutoLock lock(m_pReceiveLock);
  return CRenderedInputPin::EndOfStream();
}

// ---- writer

CUnknown* CStreamFileWriter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  return CreateCheckedInstance<CStreamFileWriter>(outer, result);
}

CStreamFileWriter::CStreamFileWriter(LPUNKNOWN outer, HRESULT* result)
    : CUnknown("Stream file writer", outer, result) {
  HRESULT hr = S_OK;
  // The filter gets the writer's owner as its own, so references taken on the filter keep the
  // whole object alive. It is made before the pin, whose constructor needs it.
  m_pFilter = new (std::nothrow) CStreamFileRenderFilter(this, GetOwner(), &m_Lock, &hr);
  if (m_pFilter != nullptr)
    m_pPin = new (std::nothrow) CStreamFileInputPin(this, m_pFilter, &m_Lock, &m_ReceiveLock, &hr);
  if ((m_pFilter == nullptr || m_pPin == nullptr) && result) *result = E_OUTOFMEMORY;
}

CStreamFileWriter::~CStreamFileWriter() {
  // Closing first cuts the preallocated file to its recorded length. The objects then go in
  // reverse order of dependence: the position object was made for the pin, and the pin for the
  // filter.
  CloseFile();
  delete m_pPosition;
  delete m_pPin;
  delete m_pFilter;
}

HRESULT CStreamFileWriter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IFileSinkFilter) return GetInterface(static_cast<IFileSinkFilter*>(this), object);
  if (iid == IID_IStreamFileSettings) return GetInterface(static_cast<IStreamFileSettings*>(this), object);
  if (iid == IID_ISpecifyPropertyPages)
    return GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
  if (iid == IID_IStreamStatistics) return GetInterface(static_cast<IStreamStatistics*>(this), object);
  if (iid == IID_IMediaPosition || iid == IID_IMediaSeeking) {
    // m_pPosition starts null and is made on the first request; the lock keeps two callers from
    // making it at once.
    CAutoLock lock(&m_Lock);
    return CPosPassThru::QueryMadeOnce(m_pPosition, "Stream file position", GetOwner(), m_pPin, iid, object);
  }
  // The non-delegating call is needed here: the filter's plain QueryInterface goes to its owner,
  // which would lead back to this method without end.
  if (iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist)
    return m_pFilter->NonDelegatingQueryInterface(iid, object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CStreamFileWriter::OpenFile() {
  CAutoLock lock(&m_ReceiveLock);
  // Set at each opening, so every new file starts with a stream header chosen from its own first
  // sample.
  m_headerPending = true;
  if (!m_hasFileName) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
  return m_file.Open(com::ToUtf8(m_fileName));
}

void CStreamFileWriter::CloseFile() {
  CAutoLock lock(&m_ReceiveLock);
  m_file.Close();
}

HRESULT CStreamFileWriter::SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE*) {
  if (fileName == nullptr) return E_POINTER;
  const std::size_t length = com::OleLength(fileName);
  // A name of exactly 260 characters is accepted, one of 261 is refused before anything is
  // changed.
  if (length > kWriterMaxFileName) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  CAutoLock lock(&m_Lock);
  try {
    // The exception is turned into an HRESULT because it must not cross the COM interface.
    m_fileName.assign(fileName, length);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  m_hasFileName = true;
  m_writeError = 0;
  if (m_file.IsOpen()) {
    // The graph runs: the file of this run is closed, and samples are dropped until the next Run.
    CloseFile();
    return S_OK;
  }
  // A trial opening reports a bad path now rather than at Run. It creates the file, or empties an
  // existing one, and the name stays stored even when it fails.
  const HRESULT hr = OpenFile();
  CloseFile();
  return hr;
}

HRESULT CStreamFileWriter::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) {
  if (fileName == nullptr) return E_POINTER;
  {
    CAutoLock lock(&m_Lock);
    *fileName = nullptr;
    // Without a name the call still succeeds and leaves a null pointer. Otherwise the caller owns
    // the string and frees it with CoTaskMemFree.
    if (m_hasFileName) {
      *fileName = com::CoTaskMemString(m_fileName);
      if (*fileName == nullptr) return E_OUTOFMEMORY;
    }
  }
  if (type != nullptr) *type = AM_MEDIA_TYPE{};
  return S_OK;
}

HRESULT CStreamFileWriter::GetPages(CAUUID* pages) {
  return GetOnePage(pages, CLSID_StreamFileSettingsPage);
}

HRESULT CStreamFileWriter::GetFrameCount(DWORD* count) {
  *count = m_pPin->m_samples;
  return S_OK;
}

HRESULT CStreamFileWriter::GetByteCount(DWORD* count) {
  *count = m_pPin->m_bytes;
  return S_OK;
}

HRESULT CStreamFileWriter::WriteSample(IMediaSample* sample, DWORD& error) {
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr)) return E_POINTER;
  const LONG actual = sample->GetActualDataLength();
  const std::span<const BYTE> bytes(data, static_cast<std::size_t>(actual > 0 ? actual : 0));

  // Everything of one record (and the file header before the first) goes to the file in one write, so a
  // kill or a failure never leaves a record header without its sample.
  m_writeBuffer.clear();
  if (m_headerPending) {
    const auto choice = ChooseStreamFileHeader(bytes, VideoModeOfFormat(m_pPin->CurrentMediaType()));
    // An empty sample before the stream's first bytes is dropped: the header is not known yet.
    if (!choice) return S_OK;
    if (choice->refused) return VFW_E_TYPE_NOT_ACCEPTED;
    m_options.stripLocked = choice->stripLocked ? 1 : 0;
    if (!choice->stripAllowed) m_options.stripHeader = 0;
    m_writeBuffer.assign(choice->header.begin(), choice->header.end());
  }

  // A sample too short to hold the header it should lose is written whole.
  const bool strip = m_options.stripHeader == 1 && bytes.size() >= 16;
  const std::span<const BYTE> payload = strip ? bytes.subspan(16) : bytes;
  if (m_options.addSampleHeader == 1) {
    const tSampleRecordHeader record = MakeSampleRecordHeader(static_cast<DWORD>(payload.size()));
    const auto* recordBytes = reinterpret_cast<const BYTE*>(&record);
    m_writeBuffer.insert(m_writeBuffer.end(), recordBytes, recordBytes + sizeof record);
  }
  m_writeBuffer.insert(m_writeBuffer.end(), payload.begin(), payload.end());
  hr = m_file.Write(m_writeBuffer, error);
  if (hr == S_OK) m_headerPending = false;
  return hr;
}

void CStreamFileWriter::OnWriteFailure(DWORD error) {
  // The receive lock is released: the filter lock can be taken in its order, so an application's Stop that
  // holds the filter lock and waits for the receive lock goes through first.
  m_pFilter->Stop();
  if (error == static_cast<DWORD>(ERROR_DISK_FULL)) {
    // The pending disk-full error keeps the options shown as running (and across a Pause) until Run or
    // SetFileName clears it.
    m_writeError = 1;
    m_options.running = 1;
    ShowWriterWarning(kDiskFullText);
  } else {
    ShowWriterWarning(WriteFailedText(error));
  }
}

void CStreamFileWriter::OnStreamRefused() {
  m_pFilter->Stop();
  ShowWriterWarning(kNotCompressedText);
}

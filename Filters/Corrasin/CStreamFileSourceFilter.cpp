/*
 * Puts a COM face on a single output pin: loading, the time scale and the counters arrive through
 * the filter's interfaces, and the pin does the actual file work. A load runs under the filter's
 * state lock and only while the filter is stopped, so the file is not exchanged under a running
 * stream. The name, the stored media type and the time scale live here, while mode, kind and
 * counts are asked of the pin at each call.
 */
#include "Filters/Corrasin/CStreamFileSourceFilter.h"

#include <new>

#include "Filters/Common/FilterMessageBox.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Platform/Base/WinError.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/OleString.h"
#include "Platform/DirectShow/ClassFactoryTemplates.h"
#include "Platform/DirectShow/MediaType.h"

namespace {

constexpr char16_t kCouldNotOpen[] =
    u"Could not open binary source file. Please pick a valid file or you will not be able to render the "
    u"output pin.";

}  // namespace

CUnknown* CStreamFileSourceFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  return CreateCheckedInstance<CStreamFileSourceFilter>(outer, result);
}

CStreamFileSourceFilter::CStreamFileSourceFilter(LPUNKNOWN outer, HRESULT* result)
    : CSource("NRW Compressed Stream Source", outer, CLSID_StreamFileSource, result) {
  HRESULT hr = S_OK;
  // With nothrow a failed allocation gives a null pointer, which is reported through the result as
  // E_OUTOFMEMORY instead of as an exception.
  m_pPin = new (std::nothrow) CStreamFileOutputPin(&hr, this);
  if (m_pPin == nullptr) hr = E_OUTOFMEMORY;
  // Only a failure is written, so that an error the base class has already stored in the result is
  // not replaced by S_OK.
  if (result && FAILED(hr)) *result = hr;
  m_mediaType.SetType(&MEDIATYPE_Video);
}

CStreamFileSourceFilter::~CStreamFileSourceFilter() = default;

HRESULT CStreamFileSourceFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IFileSourceFilter) return GetInterface(static_cast<IFileSourceFilter*>(this), object);
  if (iid == IID_IStreamSourceControl) return GetInterface(static_cast<IStreamSourceControl*>(this), object);
  if (iid == IID_IStreamStatistics) return GetInterface(static_cast<IStreamStatistics*>(this), object);
  return CSource::NonDelegatingQueryInterface(iid, object);
}

HRESULT CStreamFileSourceFilter::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*) {
  if (fileName == nullptr) return E_POINTER;
  const std::u16string_view name(fileName, com::OleLength(fileName));
  // The length is tested before the state lock is taken, so the message box never holds that lock,
  // and the name and file of an earlier load stay in place.
  if (name.size() >= kSourceFileNameCapacity) {
    // The name buffer holds 129 characters: a longer name is refused rather than cut to another file's name.
    OutputDebugText(kCouldNotOpen);
    FilterMessageBox(kCouldNotOpen, kCorrasinErrorCaption, MB_OK | MB_ICONERROR);
    return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  }
  CAutoLock lock(pStateLock());
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  // The name is kept before the pin tries the file, so GetCurFile gives this name even when
  // LoadFile then fails.
  m_fileName = name;
  return m_pPin->LoadFile(com::ToUtf8(name));
}

HRESULT CStreamFileSourceFilter::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) {
  if (fileName == nullptr) return E_POINTER;
  *fileName = com::CoTaskMemString(m_fileName);
  if (*fileName == nullptr) return E_OUTOFMEMORY;
  if (type != nullptr) {
    CAutoLock lock(pStateLock());
    return CopyMediaType(type, &m_mediaType);
  }
  return S_OK;
}

HRESULT CStreamFileSourceFilter::GetTimeScale(int* scale) {
  *scale = m_timeScale;
  return S_OK;
}

HRESULT CStreamFileSourceFilter::SetTimeScale(int scale) {
  m_timeScale = scale;
  return S_OK;
}

HRESULT CStreamFileSourceFilter::GetVideoMode(int* mode) {
  *mode = m_pPin->VideoMode();
  return S_OK;
}

HRESULT CStreamFileSourceFilter::GetFileKind(int* kind) {
  *kind = m_pPin->FileKind();
  return S_OK;
}

HRESULT CStreamFileSourceFilter::GetFrameCount(DWORD* count) {
  *count = m_pPin->Statistics().recordsRead;
  return S_OK;
}

HRESULT CStreamFileSourceFilter::GetByteCount(DWORD* count) {
  *count = m_pPin->Statistics().bytesRead;
  return S_OK;
}

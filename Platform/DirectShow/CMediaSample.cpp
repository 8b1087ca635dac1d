#include "Platform/DirectShow/CMediaSample.h"

#include <cstring>

#include "Platform/DirectShow/CMemAllocator.h"

CMediaSample::CMediaSample(CMemAllocator* allocator, BYTE* buffer, LONG length)
    : m_pAllocator(allocator), m_pBuffer(buffer), m_cbBuffer(length), m_lActual(length) {}

CMediaSample::~CMediaSample() {
  // The type is the sample's own copy. The buffer memory belongs to the allocator and is not freed
  // here.
  DeleteMediaType(m_pMediaType);
}

void CMediaSample::LastReleased() {
  m_pAllocator->ReleaseBuffer(this);
}

void CMediaSample::Reset() {
  // Clearing the flags is enough to invalidate the presentation times; m_Start and m_End keep
  // their old values.
  m_dwFlags = 0;
  m_dwTypeSpecificFlags = 0;
  m_dwStreamId = AM_STREAM_MEDIA;
  m_bMediaTimeValid = false;
  m_lActual = m_cbBuffer;
  DeleteMediaType(m_pMediaType);
  // The pointer must be nulled, or the destructor or the next SetMediaType would delete the same
  // type again.
  m_pMediaType = nullptr;
}

HRESULT CMediaSample::GetPointer(BYTE** buffer) {
  if (buffer == nullptr) return E_POINTER;
  *buffer = m_pBuffer;
  return S_OK;
}

LONG CMediaSample::GetSize() {
  return m_cbBuffer;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  // This test comes before the pointer check, so a sample without a time reports that even when
  // given null pointers.
  if (!(m_dwFlags & AM_SAMPLE_TIMEVALID)) return VFW_E_SAMPLE_TIME_NOT_SET;
  if (start == nullptr || end == nullptr) return E_POINTER;
  *start = m_Start;
  if (m_dwFlags & AM_SAMPLE_STOPVALID) {
    *end = m_End;
    return S_OK;
  }
  *end = m_Start + 1;
  return VFW_S_NO_STOP_TIME;
}

HRESULT CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  // A null start removes both times, whatever end holds; a start without an end leaves only the
  // start valid.
  if (start == nullptr) {
    m_dwFlags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
    return S_OK;
  }
  m_Start = *start;
  m_dwFlags |= AM_SAMPLE_TIMEVALID;
  if (end != nullptr) {
    m_End = *end;
    m_dwFlags |= AM_SAMPLE_STOPVALID;
  } else {
    m_dwFlags &= ~AM_SAMPLE_STOPVALID;
  }
  return S_OK;
}

HRESULT CMediaSample::IsSyncPoint() {
  return (m_dwFlags & AM_SAMPLE_SPLICEPOINT) ? S_OK : S_FALSE;
}

HRESULT CMediaSample::SetSyncPoint(BOOL syncPoint) {
  if (syncPoint)
    m_dwFlags |= AM_SAMPLE_SPLICEPOINT;
  else
    m_dwFlags &= ~AM_SAMPLE_SPLICEPOINT;
  return S_OK;
}

HRESULT CMediaSample::IsPreroll() {
  return (m_dwFlags & AM_SAMPLE_PREROLL) ? S_OK : S_FALSE;
}

HRESULT CMediaSample::SetPreroll(BOOL preroll) {
  if (preroll)
    m_dwFlags |= AM_SAMPLE_PREROLL;
  else
    m_dwFlags &= ~AM_SAMPLE_PREROLL;
  return S_OK;
}

LONG CMediaSample::GetActualDataLength() {
  return m_lActual;
}

HRESULT CMediaSample::SetActualDataLength(LONG length) {
  // Both ends of the range are allowed: 0 marks an empty sample and m_cbBuffer a full one.
  if (length < 0 || length > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  m_lActual = length;
  return S_OK;
}

HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (type == nullptr) return E_POINTER;
  if (!(m_dwFlags & AM_SAMPLE_TYPECHANGED) || m_pMediaType == nullptr) {
    *type = nullptr;
    return S_FALSE;
  }
  *type = CreateMediaType(m_pMediaType);
  return *type != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
  DeleteMediaType(m_pMediaType);
  m_pMediaType = nullptr;
  if (type == nullptr) {
    m_dwFlags &= ~AM_SAMPLE_TYPECHANGED;
    return S_OK;
  }
  m_pMediaType = CreateMediaType(type);
  if (m_pMediaType == nullptr) {
    // The old type is already gone at this point, so the bit is cleared to match the null pointer.
    m_dwFlags &= ~AM_SAMPLE_TYPECHANGED;
    return E_OUTOFMEMORY;
  }
  m_dwFlags |= AM_SAMPLE_TYPECHANGED;
  return S_OK;
}

HRESULT CMediaSample::IsDiscontinuity() {
  return (m_dwFlags & AM_SAMPLE_DATADISCONTINUITY) ? S_OK : S_FALSE;
}

HRESULT CMediaSample::SetDiscontinuity(BOOL discontinuity) {
  if (discontinuity)
    m_dwFlags |= AM_SAMPLE_DATADISCONTINUITY;
  else
    m_dwFlags &= ~AM_SAMPLE_DATADISCONTINUITY;
  return S_OK;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (start == nullptr || end == nullptr) return E_POINTER;
  if (!m_bMediaTimeValid) return VFW_E_MEDIA_TIME_NOT_SET;
  *start = m_MediaStart;
  *end = m_MediaEnd;
  return S_OK;
}

HRESULT CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* end) {
  // Media times have their own valid flag outside m_dwFlags. Unlike SetTime, a start must come
  // with an end.
  if (start == nullptr) {
    m_bMediaTimeValid = false;
    return S_OK;
  }
  if (end == nullptr) return E_POINTER;
  m_MediaStart = *start;
  m_MediaEnd = *end;
  m_bMediaTimeValid = true;
  return S_OK;
}

HRESULT CMediaSample::GetProperties(DWORD size, BYTE* properties) {
  if (properties == nullptr) return E_POINTER;
  AM_SAMPLE2_PROPERTIES all{};
  // At most the caller's size is copied, and cbData tells how much that was: a size of 8 yields
  // just the first two DWORD fields.
  all.cbData = size < sizeof all ? size : sizeof all;
  all.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
  all.dwSampleFlags = m_dwFlags;
  all.lActual = m_lActual;
  all.tStart = m_Start;
  all.tStop = m_End;
  all.dwStreamId = m_dwStreamId;
  // This is the sample's own pointer, not a copy, so it holds only until the type is replaced or
  // the sample is reset.
  all.pMediaType = (m_dwFlags & AM_SAMPLE_TYPECHANGED) ? m_pMediaType : nullptr;
  all.pbBuffer = m_pBuffer;
  all.cbBuffer = m_cbBuffer;
  std::memcpy(properties, &all, all.cbData);
  return S_OK;
}

HRESULT CMediaSample::SetProperties(DWORD size, const BYTE* properties) {
  if (properties == nullptr) return E_POINTER;
  AM_SAMPLE2_PROPERTIES all{};
  if (size > sizeof all) size = sizeof all;
  std::memcpy(&all, properties, size);
  // A field counts as supplied only if the record covers it whole. With a size of 16, lActual at
  // offset 12 is taken, but tStart at 16 would need 24 and keeps its present value.
  auto has = [size](size_t offset, size_t length) { return size >= offset + length; };
  // The buffer is the sample's own; a record that names another is refused.
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer), sizeof(BYTE*)) && all.pbBuffer != nullptr &&
      all.pbBuffer != m_pBuffer)
    return E_INVALIDARG;
  // Both refusals come before the first store, so a record rejected here leaves the sample
  // unchanged.
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, lActual), sizeof(LONG)) &&
      (all.lActual < 0 || all.lActual > m_cbBuffer))
    return VFW_E_BUFFER_OVERFLOW;
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwTypeSpecificFlags), sizeof(DWORD)))
    m_dwTypeSpecificFlags = all.dwTypeSpecificFlags;
  // The type-changed bit keeps its current state, because SetMediaType below sets or clears it to
  // match the stored pointer.
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags), sizeof(DWORD)))
    m_dwFlags = (all.dwSampleFlags & ~AM_SAMPLE_TYPECHANGED) | (m_dwFlags & AM_SAMPLE_TYPECHANGED);
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, lActual), sizeof(LONG))) m_lActual = all.lActual;
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, tStart), sizeof(REFERENCE_TIME))) m_Start = all.tStart;
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, tStop), sizeof(REFERENCE_TIME))) m_End = all.tStop;
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId), sizeof(DWORD))) m_dwStreamId = all.dwStreamId;
  // A record without the type-changed bit leaves an attached type in place; one with the bit and a
  // null type removes it.
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType), sizeof(AM_MEDIA_TYPE*)) &&
      (all.dwSampleFlags & AM_SAMPLE_TYPECHANGED)) {
    HRESULT hr = SetMediaType(all.pMediaType);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

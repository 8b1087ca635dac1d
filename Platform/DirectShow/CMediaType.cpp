/*
 * Manages the format block of a media type through construction, assignment, resizing and
 * comparison. Constructors first put the fields into a defined state, and copies then run through
 * Set, which frees the old contents before copying. The buffer methods keep pbFormat and cbFormat
 * in step, so a length of 0 goes with a null block.
 */
#include "Platform/DirectShow/CMediaType.h"

#include <cstring>

CMediaType::CMediaType() {
  InitMediaType();
}

CMediaType::CMediaType(const GUID* majorType) {
  // Set frees what the object holds, so the constructors that call it must initialise the fields
  // first.
  InitMediaType();
  majortype = *majorType;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& type) {
  InitMediaType();
  Set(type);
}

CMediaType::CMediaType(const CMediaType& type) : AM_MEDIA_TYPE() {
  InitMediaType();
  Set(type);
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
  Set(type);
  return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& type) {
  Set(type);
  return *this;
}

CMediaType::~CMediaType() {
  FreeMediaType(*this);
}

// Overwrites the fields without freeing a format block, so it must run only when none is owned.
// The result is a fixed sample size of 1 and null GUIDs.
void CMediaType::InitMediaType() {
  std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
  lSampleSize = 1;
  bFixedSizeSamples = TRUE;
}

HRESULT CMediaType::Set(const CMediaType& type) {
  // The cast selects the other overload; without it this method would call itself forever.
  return Set(static_cast<const AM_MEDIA_TYPE&>(type));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& type) {
  // Assigning a type to itself must stop here, since the next step frees the block that would be
  // copied.
  if (&type == static_cast<AM_MEDIA_TYPE*>(this)) return S_OK;
  FreeMediaType(*this);
  HRESULT hr = CopyMediaType(this, &type);
  if (FAILED(hr)) {
    InitMediaType();
    majortype = GUID_NULL;
  }
  return hr;
}

// Sample size, fixed-size flag and temporal compression take no part in the comparison.
bool CMediaType::operator==(const CMediaType& other) const {
  return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
         cbFormat == other.cbFormat &&
         (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

BOOL CMediaType::IsValid() const {
  return majortype != GUID_NULL;
}

ULONG CMediaType::GetSampleSize() const {
  return IsFixedSize() ? lSampleSize : 0;
}

void CMediaType::SetSampleSize(ULONG size) {
  // lSampleSize keeps its old value here, but GetSampleSize reports 0 once the fixed-size flag is
  // off.
  if (size == 0) {
    SetVariableSize();
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
  }
}

BOOL CMediaType::SetFormat(const BYTE* format, ULONG length) {
  // Null means failure only for a nonzero length. The format must not point into this type's own
  // block, which is zeroed or freed before the copy.
  if (AllocFormatBuffer(length) == nullptr && length != 0) return FALSE;
  if (length != 0) std::memcpy(pbFormat, format, length);
  return TRUE;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  if (length == 0) {
    ResetFormatBuffer();
    return nullptr;
  }
  if (cbFormat == length && pbFormat != nullptr) {
    std::memset(pbFormat, 0, length);
    return pbFormat;
  }
  // The new block is obtained before the old one is released, so a failed allocation leaves the
  // format intact.
  auto* block = static_cast<BYTE*>(dshow::TaskMemAlloc(length));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, length);
  ResetFormatBuffer();
  pbFormat = block;
  cbFormat = length;
  return pbFormat;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
  if (length == 0) {
    ResetFormatBuffer();
    return nullptr;
  }
  auto* block = static_cast<BYTE*>(dshow::TaskMemAlloc(length));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, length);
  // Growing from 40 to 60 bytes keeps 40 and leaves 20 zero; shrinking to 16 keeps the first 16.
  // The block moves even at equal length, so earlier Format pointers become stale.
  if (pbFormat != nullptr) std::memcpy(block, pbFormat, cbFormat < length ? cbFormat : length);
  ResetFormatBuffer();
  pbFormat = block;
  cbFormat = length;
  return pbFormat;
}

void CMediaType::ResetFormatBuffer() {
  if (pbFormat != nullptr) dshow::TaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

BOOL CMediaType::IsPartiallySpecified() const {
  return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}

BOOL CMediaType::MatchesPartial(const CMediaType* partial) const {
  if (partial->majortype != GUID_NULL && majortype != partial->majortype) return FALSE;
  if (partial->subtype != GUID_NULL && subtype != partial->subtype) return FALSE;
  // With a wildcard format type the format block is not compared at all; otherwise length and
  // bytes must both agree.
  if (partial->formattype != GUID_NULL) {
    if (formattype != partial->formattype) return FALSE;
    if (cbFormat != partial->cbFormat) return FALSE;
    if (cbFormat != 0 && std::memcmp(pbFormat, partial->pbFormat, cbFormat) != 0) return FALSE;
  }
  return TRUE;
}

#pragma once
// The media type record that pins agree on, and the helpers that copy and free it.
//
// The format block (pbFormat) and records made by CreateMediaType are task memory, so that any component can
// free what another handed out with FreeMediaType / DeleteMediaType.

#include "Platform/Com/Unknown.h"
#include "Platform/Formats/FormatGuids.h"

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;
};

// Frees the format block and the pUnk reference; the record itself stays.
void FreeMediaType(AM_MEDIA_TYPE& type);
// Frees a record that CreateMediaType (or an enumerator) made, with its format block.
void DeleteMediaType(AM_MEDIA_TYPE* type);
// Deep copy into an uninitialised record; E_OUTOFMEMORY leaves target without a format block.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// A deep copy in task memory, or null.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);

namespace dshow {
// Task memory (CoTaskMemAlloc) for format blocks and records that cross component boundaries.
void* TaskMemAlloc(size_t bytes);
void TaskMemFree(void* block);
}  // namespace dshow

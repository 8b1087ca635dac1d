#pragma once
// A media type that owns its format block: construction, copy, comparison and partial matching.

#include "Platform/DirectShow/MediaType.h"

class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const GUID* majorType);
  CMediaType(const AM_MEDIA_TYPE& type);  // deep copy; a failed copy leaves the type invalid
  CMediaType(const CMediaType& type);
  CMediaType& operator=(const AM_MEDIA_TYPE& type);
  CMediaType& operator=(const CMediaType& type);
  ~CMediaType();

  bool operator==(const CMediaType& other) const;
  bool operator!=(const CMediaType& other) const { return !(*this == other); }

  HRESULT Set(const CMediaType& type);
  HRESULT Set(const AM_MEDIA_TYPE& type);
  BOOL IsValid() const;  // a major type is set

  const GUID* Type() const { return &majortype; }
  void SetType(const GUID* type) { majortype = *type; }
  const GUID* Subtype() const { return &subtype; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  const GUID* FormatType() const { return &formattype; }
  void SetFormatType(const GUID* type) { formattype = *type; }

  BOOL IsFixedSize() const { return bFixedSizeSamples; }
  BOOL IsTemporalCompressed() const { return bTemporalCompression; }
  ULONG GetSampleSize() const;
  void SetSampleSize(ULONG size);  // 0 makes the samples variable-sized
  void SetVariableSize() { bFixedSizeSamples = FALSE; }
  void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }

  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  BOOL SetFormat(const BYTE* format, ULONG length);  // copies
  BYTE* AllocFormatBuffer(ULONG length);             // a zeroed block of this size, or null
  BYTE* ReallocFormatBuffer(ULONG length);           // keeps the leading bytes
  void ResetFormatBuffer();
  void InitMediaType();

  // Null GUIDs (major type, subtype, format type) are wildcards.
  BOOL IsPartiallySpecified() const;
  // True when every field that `partial` specifies matches this type.
  BOOL MatchesPartial(const CMediaType* partial) const;
};

#pragma once
// The Windows Media reader interfaces that the ASF reader filter offers as a service.

#include "Platform/Com/Unknown.h"

// {6D5140C1-7436-11CE-8034-00AA006009FA}
inline constexpr IID IID_IServiceProvider = {
    0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
struct IServiceProvider : IUnknown {
  virtual HRESULT QueryService(REFGUID service, REFIID iid, void** object) = 0;
};

// {D2827540-3EE7-432C-B14C-DC17F085D3B3}: the service under which the ASF reader filter hands out its reader.
inline constexpr GUID IID_IWMDRMReader = {
    0xD2827540, 0x3EE7, 0x432C, {0xB1, 0x4C, 0xDC, 0x17, 0xF0, 0x85, 0xD3, 0xB3}};

// The reception statistics of a reader: 24 bytes, cbSize first.
struct WM_READER_STATISTICS {
  DWORD cbSize;
  DWORD dwBandwidth;  // bits per second
  DWORD cPacketsReceived;
  DWORD cPacketsRecovered;
  DWORD cPacketsLost;
  WORD wQuality;  // percent
};
static_assert(sizeof(WM_READER_STATISTICS) == 24);

// {AE14A945-B90C-4D0D-9127-80D665F7D73E}: the reader itself; the system queries it for the header
// information and its reception statistics.
inline constexpr IID IID_IWMReaderAdvanced2 = {
    0xAE14A945, 0xB90C, 0x4D0D, {0x91, 0x27, 0x80, 0xD6, 0x65, 0xF7, 0xD7, 0x3E}};
struct IWMReaderAdvanced2 : IUnknown {
  // The caller sets cbSize to the record's size.
  virtual HRESULT GetStatistics(WM_READER_STATISTICS* statistics) = 0;
};

enum WMT_ATTR_DATATYPE {
  WMT_TYPE_DWORD = 0,
  WMT_TYPE_STRING = 1,
  WMT_TYPE_BINARY = 2,
  WMT_TYPE_BOOL = 3,
  WMT_TYPE_QWORD = 4,
  WMT_TYPE_WORD = 5,
  WMT_TYPE_GUID = 6,
};

// {15CC68E3-27CC-4ECD-B222-3F5D02D80BD5}
inline constexpr IID IID_IWMHeaderInfo3 = {
    0x15CC68E3, 0x27CC, 0x4ECD, {0xB2, 0x22, 0x3F, 0x5D, 0x02, 0xD8, 0x0B, 0xD5}};
struct IWMHeaderInfo3 : IUnknown {
  // The indices of the attributes of that name in stream `streamNumber` (0: the file). `language` null: any
  // language. With null `indices` only the count is given.
  virtual HRESULT GetAttributeIndices(WORD streamNumber, LPCWSTR name, WORD* language, WORD* indices,
                                      WORD* count) = 0;
  // One attribute: name (nameLength in characters, the terminator included), type, language and value. A null
  // value asks for the sizes only; a short buffer gives the needed sizes and an error.
  virtual HRESULT GetAttributeByIndexEx(WORD streamNumber, WORD index, LPWSTR name, WORD* nameLength,
                                        WMT_ATTR_DATATYPE* type, WORD* language, BYTE* value,
                                        DWORD* valueLength) = 0;
};
inline constexpr HRESULT ASF_E_NOTFOUND = static_cast<HRESULT>(0xC00D07F0);
inline constexpr HRESULT ASF_E_BUFFERTOOSMALL = static_cast<HRESULT>(0xC00D07D3);

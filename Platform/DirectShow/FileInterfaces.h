#pragma once
// The interfaces through which an application names the file of a source or a writer filter.

#include "Platform/DirectShow/MediaType.h"

// {56A868A6-0AD4-11CE-B03A-0020AF0BA770}
inline constexpr IID IID_IFileSourceFilter = {
    0x56A868A6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
struct IFileSourceFilter : IUnknown {
  virtual HRESULT Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) = 0;
  // The name is task memory for the caller; the type, when asked for, is filled in place.
  virtual HRESULT GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) = 0;
};

// {A2104830-7C70-11CF-8BCE-00AA00A3F1A6}
inline constexpr IID IID_IFileSinkFilter = {
    0xA2104830, 0x7C70, 0x11CF, {0x8B, 0xCE, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6}};
struct IFileSinkFilter : IUnknown {
  virtual HRESULT SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) = 0;
};

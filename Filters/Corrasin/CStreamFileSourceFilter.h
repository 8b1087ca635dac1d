#pragma once
// "NRW Compressed Stream Source": plays a stream file, an MXF file of JPEG2000 picture elements or an
// uncompressed source file into a graph, paced at the stream's rate and looping at the end of the file.

#include <atomic>
#include <string>

#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Corrasin/CStreamFileOutputPin.h"
#include "Platform/DirectShow/CSource.h"
#include "Platform/DirectShow/FileInterfaces.h"

// The file name buffer holds 129 characters and the terminator.
constexpr std::size_t kSourceFileNameCapacity = 130;

class CStreamFileSourceFilter : public CSource,
                                public IFileSourceFilter,
                                public IStreamSourceControl,
                                public IStreamStatistics {
 public:
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
  CStreamFileSourceFilter(LPUNKNOWN outer, HRESULT* result);
  ~CStreamFileSourceFilter() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IFileSourceFilter
  HRESULT Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
  HRESULT GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;

  // IStreamSourceControl
  HRESULT GetTimeScale(int* scale) override;
  HRESULT SetTimeScale(int scale) override;
  HRESULT GetVideoMode(int* mode) override;
  HRESULT GetFileKind(int* kind) override;

  // IStreamStatistics
  HRESULT GetFrameCount(DWORD* count) override;
  HRESULT GetByteCount(DWORD* count) override;

  int TimeScale() const { return m_timeScale; }
  CMediaType& StoredMediaType() { return m_mediaType; }
  tRawFrameFormat& RawFrameFormat() { return m_rawFrameFormat; }

 private:
  CStreamFileOutputPin* m_pPin = nullptr;  // owned through CSource's pin list
  std::u16string m_fileName;
  CMediaType m_mediaType;
  tRawFrameFormat m_rawFrameFormat{};
  std::atomic<int> m_timeScale{1};
};

#pragma once
// "NRW Net Stream Source": receives a stream from a network sender and plays it into a graph.

#include <atomic>
#include <string>

#include "Filters/Common/FilterMessageBox.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/StreamFilterSetup.h"
#include "Filters/Ostrelle/CNetStreamOutputPin.h"
#include "Platform/DirectShow/CSource.h"
#include "Platform/DirectShow/FileInterfaces.h"

// The name buffer holds 129 characters and the terminator.
constexpr std::size_t kNetSourceNameCapacity = 130;

class CNetStreamSourceFilter : public CSource,
                               public IFileSourceFilter,
                               public IStreamSourceControl,
                               public INetReceiveSettings,
                               public IStreamStatistics {
 public:
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
  CNetStreamSourceFilter(LPUNKNOWN outer, HRESULT* result);
  ~CNetStreamSourceFilter() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IFileSourceFilter: the name names the sender's host; the type argument is ignored.
  HRESULT Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
  HRESULT GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;

  // IStreamSourceControl
  HRESULT GetTimeScale(int* scale) override;
  HRESULT SetTimeScale(int scale) override;
  HRESULT GetVideoMode(int* mode) override;
  HRESULT GetFileKind(int* kind) override;

  // INetReceiveSettings
  HRESULT GetPacketSize(int* size) override;
  HRESULT SetPacketSize(int size) override;

  // IStreamStatistics
  HRESULT GetFrameCount(DWORD* count) override;
  HRESULT GetByteCount(DWORD* count) override;

  int TimeScale() const { return m_timeScale; }
  // The stored output type; read and written under the filter's state lock.
  CMediaType& StoredMediaType() { return m_mediaType; }

 private:
  CNetStreamOutputPin* m_pPin = nullptr;  // owned through CSource's pin list
  std::u16string m_name;
  CMediaType m_mediaType;
  std::atomic<int> m_timeScale{1};
};

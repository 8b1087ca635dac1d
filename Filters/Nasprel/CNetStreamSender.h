#pragma once
// "NRW Net Stream Render": serves a compressed stream to up to five network sources. The COM object owns
// the filter and its input pin and serves the settings, statistics and property page interfaces and the
// seeking pass-through.

#include <memory>

#include "Filters/Common/FilterMessageBox.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/StreamFilterSetup.h"
#include "Filters/Common/StreamOptions.h"
#include "Filters/Nasprel/CNetStreamInputPin.h"
#include "Platform/DirectShow/CBaseFilter.h"
#include "Platform/DirectShow/CPosPassThru.h"
#include "Platform/DirectShow/PropertyPageInterfaces.h"

class CNetStreamSender;

class CNetStreamRenderFilter : public CBaseFilter {
 public:
  CNetStreamRenderFilter(CNetStreamSender* sender, LPUNKNOWN owner, CCritSec* lock, HRESULT* result);

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT Pause() override;
  HRESULT Stop() override;

 private:
  CNetStreamSender* m_pSender;
};

class CNetStreamSender : public CUnknown,
                         public CStreamOptions<INetStreamSettings>,
                         public IStreamStatistics,
                         public ISpecifyPropertyPages {
 public:
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
  CNetStreamSender(LPUNKNOWN outer, HRESULT* result);
  ~CNetStreamSender() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // INetStreamSettings beside the options
  HRESULT GetPacketSize(int* size) override;
  HRESULT SetPacketSize(int size) override;

  // IStreamStatistics
  HRESULT GetFrameCount(DWORD* count) override;
  HRESULT GetByteCount(DWORD* count) override;

  // ISpecifyPropertyPages
  HRESULT GetPages(CAUUID* pages) override;

 private:
  friend class CNetStreamRenderFilter;

  CNetStreamRenderFilter* m_pFilter = nullptr;
  CNetStreamInputPin* m_pPin = nullptr;
  CCritSec m_filterLock;
  CCritSec m_receiveLock;
  CPosPassThru* m_pPosition = nullptr;  // made at the first request
};

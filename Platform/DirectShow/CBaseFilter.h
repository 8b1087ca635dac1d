#pragma once
// The filter base: state, clock, graph membership, pin enumeration and event notification.
//
// Lock: the filter lock given at construction (m_pLock) guards the state and the pins' connections; the
// filter's state changes run under it. It is recursive, so Stop may also be called from a streaming thread
// inside a Receive.

#include <atomic>
#include <string>

#include "Platform/DirectShow/CMediaType.h"
#include "Platform/DirectShow/CUnknown.h"
#include "Platform/DirectShow/CritSec.h"
#include "Platform/DirectShow/FilterInterfaces.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter {
 public:
  CBaseFilter(LPCSTR objectName, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid, HRESULT* result = nullptr);
  ~CBaseFilter() override;

  DECLARE_IUNKNOWN
  // IBaseFilter, IMediaFilter and IPersist, then IUnknown.
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT GetClassID(CLSID* classId) override;
  // Stops every pin (Inactive), then the state is stopped.
  HRESULT Stop() override;
  // From stopped: every connected pin becomes active (Active). Then the state is paused.
  HRESULT Pause() override;
  // From stopped: Pause first. Then every connected pin gets Run with the start time.
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(DWORD milliSecondsTimeout, FILTER_STATE* state) override;
  HRESULT SetSyncSource(IReferenceClock* clock) override;
  HRESULT GetSyncSource(IReferenceClock** clock) override;
  HRESULT EnumPins(IEnumPins** pins) override;
  HRESULT FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT QueryVendorInfo(LPWSTR* vendorInfo) override;

  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int n) = 0;  // not reference-counted; null beyond the count

  // Passes an event to the graph (IMediaEventSink); E_NOTIMPL outside a graph.
  HRESULT NotifyEvent(LONG eventCode, LONG_PTR param1, LONG_PTR param2);
  IFilterGraph* GetFilterGraph() const { return m_pGraph; }
  BOOL IsActive() const { return m_State != State_Stopped; }
  BOOL IsStopped() const { return m_State == State_Stopped; }
  CCritSec* pStateLock() const { return m_pLock; }

 protected:
  std::atomic<FILTER_STATE> m_State{State_Stopped};
  IReferenceClock* m_pClock = nullptr;  // one reference held
  REFERENCE_TIME m_tStart = 0;
  CLSID m_clsid;
  CCritSec* m_pLock;
  std::u16string m_pName;
  IFilterGraph* m_pGraph = nullptr;    // not reference-counted: the graph holds the filter
  IMediaEventSink* m_pSink = nullptr;  // the graph's, not reference-counted either
};

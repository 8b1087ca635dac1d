#pragma once
// Passes IMediaSeeking and IMediaPosition calls of a filter on to the output pin upstream of its input pin.

#include "Platform/DirectShow/CUnknown.h"
#include "Platform/DirectShow/ControlInterfaces.h"
#include "Platform/DirectShow/FilterInterfaces.h"

class CPosPassThru : public CUnknown, public IMediaSeeking, public IMediaPosition {
 public:
  // `pin` is the filter's input pin; it is not reference-counted (the filter owns both).
  CPosPassThru(LPCSTR objectName, LPUNKNOWN outer, HRESULT* result, IPin* pin);
  // A filter's seeking interfaces, answered by its pass-through, made in `position` on the first query;
  // the caller holds its filter lock.
  static HRESULT QueryMadeOnce(CPosPassThru*& position, LPCSTR objectName, LPUNKNOWN outer, IPin* pin,
                               REFIID iid, void** object);

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT GetCapabilities(DWORD* capabilities) override;
  HRESULT CheckCapabilities(DWORD* capabilities) override;
  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT GetCurrentPosition(LONGLONG* current) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT SetRate(double rate) override;
  HRESULT GetRate(double* rate) override;

  HRESULT get_Duration(REFTIME* length) override;
  HRESULT put_CurrentPosition(REFTIME time) override;
  HRESULT get_CurrentPosition(REFTIME* time) override;
  HRESULT get_StopTime(REFTIME* time) override;
  HRESULT put_StopTime(REFTIME time) override;
  HRESULT put_Rate(double rate) override;
  HRESULT get_Rate(double* rate) override;
  HRESULT CanSeekForward(LONG* canSeek) override;
  HRESULT CanSeekBackward(LONG* canSeek) override;

 private:
  // The upstream pin's interface with one reference, or VFW_E_NOT_CONNECTED / E_NOTIMPL.
  HRESULT GetPeerSeeking(IMediaSeeking** seeking);
  HRESULT GetPeerPosition(IMediaPosition** position);
  IPin* m_pPin;
};

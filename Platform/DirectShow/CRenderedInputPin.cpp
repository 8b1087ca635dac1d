/*
 * Two atomic flags carry the end of the stream: EndOfStream sets the first, and DoCompleteHandling
 * sets the second as it notifies the graph. Run covers a stream that ended while the filter was
 * paused.
 */
#include "Platform/DirectShow/CRenderedInputPin.h"

CRenderedInputPin::CRenderedInputPin(LPCSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                                     LPCWSTR pinName)
    : CBaseInputPin(objectName, filter, lock, result, pinName) {}

HRESULT CRenderedInputPin::EndOfStream() {
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  // Set before the state is read, so that a Run arriving in between still finds the end of the
  // stream.
  m_bAtEndOfStream = TRUE;
  FILTER_STATE state = State_Stopped;
  m_pFilter->GetState(0, &state);
  if (state == State_Running) DoCompleteHandling();
  return S_OK;
}

HRESULT CRenderedInputPin::EndFlush() {
  CAutoLock lock(m_pLock);
  m_bAtEndOfStream = FALSE;
  m_bCompleteNotified = FALSE;
  return CBaseInputPin::EndFlush();
}

HRESULT CRenderedInputPin::Active() {
  m_bAtEndOfStream = FALSE;
  m_bCompleteNotified = FALSE;
  return CBaseInputPin::Active();
}

HRESULT CRenderedInputPin::Run(REFERENCE_TIME start) {
  if (m_bAtEndOfStream) DoCompleteHandling();
  return CBaseInputPin::Run(start);
}

void CRenderedInputPin::DoCompleteHandling() {
  // The exchange lets one caller through when EndOfStream and Run both get here.
  if (m_bCompleteNotified.exchange(TRUE)) return;
  m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(m_pFilter)));
}

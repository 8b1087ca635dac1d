#pragma once
// The input pin of a renderer: at end of stream it reports EC_COMPLETE to the graph once, at once when
// the filter runs, else when it next runs. Activation and a flush clear that state.

#include "Platform/DirectShow/CBaseInputPin.h"

class CRenderedInputPin : public CBaseInputPin {
 public:
  CRenderedInputPin(LPCSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName);

  HRESULT EndOfStream() override;
  HRESULT EndFlush() override;
  HRESULT Active() override;
  HRESULT Run(REFERENCE_TIME start) override;

  BOOL AtEndOfStream() const { return m_bAtEndOfStream; }

 protected:
  void DoCompleteHandling();

  std::atomic<BOOL> m_bAtEndOfStream{FALSE};
  std::atomic<BOOL> m_bCompleteNotified{FALSE};
};

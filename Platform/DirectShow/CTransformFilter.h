#pragma once
// A filter with one input pin "XForm In" and one output pin "XForm Out" that turns each input sample into one
// output sample. The derived filter checks the types, sizes the output buffers and transforms; a Transform
// that returns S_FALSE drops the sample, and the next delivered sample is marked a discontinuity.
//
// Locks: m_csFilter is the filter lock (state and connections); m_csReceive is held by every call on the
// input pin's data path (Receive, EndOfStream) and taken after m_csFilter by Stop.

#include <atomic>

#include "Platform/DirectShow/CBaseInputPin.h"
#include "Platform/DirectShow/CBaseOutputPin.h"
#include "Platform/DirectShow/CPosPassThru.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
 public:
  CTransformInputPin(LPCSTR objectName, CTransformFilter* filter, HRESULT* result, LPCWSTR pinName);

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  const AM_SAMPLE2_PROPERTIES& SampleProps() const { return m_SampleProps; }

 protected:
  CTransformFilter* m_pTransformFilter;
};

// Answers IMediaSeeking and IMediaPosition by passing them to the pin upstream of the input pin.
class CTransformOutputPin : public CBaseOutputPin {
 public:
  CTransformOutputPin(LPCSTR objectName, CTransformFilter* filter, HRESULT* result, LPCWSTR pinName);
  ~CTransformOutputPin() override;
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;

 protected:
  CTransformFilter* m_pTransformFilter;
  CPosPassThru* m_pPosition = nullptr;  // made at the first request, under the filter lock
};

class CTransformFilter : public CBaseFilter {
 public:
  CTransformFilter(LPCSTR objectName, LPUNKNOWN outer, REFCLSID clsid);
  ~CTransformFilter() override;

  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override;  // 0 input, 1 output; both made at the first call
  HRESULT Stop() override;
  HRESULT Pause() override;

  // What the derived filter provides.
  virtual HRESULT Transform(IMediaSample* in, IMediaSample* out) = 0;
  virtual HRESULT CheckInputType(const CMediaType* in) = 0;
  virtual HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) = 0;
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  virtual HRESULT GetMediaType(int position, CMediaType* type) = 0;  // output types

  // Hooks with a default.
  virtual HRESULT StartStreaming() { return S_OK; }
  virtual HRESULT StopStreaming() { return S_OK; }
  virtual HRESULT SetMediaType(PIN_DIRECTION /*direction*/, const CMediaType* /*type*/) { return S_OK; }
  virtual HRESULT CheckConnect(PIN_DIRECTION /*direction*/, IPin* /*pin*/) { return S_OK; }
  virtual HRESULT BreakConnect(PIN_DIRECTION /*direction*/) { return S_OK; }
  virtual HRESULT CompleteConnect(PIN_DIRECTION /*direction*/, IPin* /*receivePin*/) { return S_OK; }
  virtual HRESULT Receive(IMediaSample* sample);
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  // An output buffer that carries the input sample's times and flags.
  virtual HRESULT InitializeOutputSample(IMediaSample* sample, IMediaSample** out);

 protected:
  friend class CTransformInputPin;
  friend class CTransformOutputPin;

  BOOL m_bEOSDelivered = FALSE;
  // Written by the streaming thread and by Pause on the application thread.
  std::atomic<BOOL> m_bSampleSkipped{FALSE};
  BOOL m_bQualityChanged = FALSE;
  CCritSec m_csFilter;
  CCritSec m_csReceive;
  CTransformInputPin* m_pInput = nullptr;
  CTransformOutputPin* m_pOutput = nullptr;
};

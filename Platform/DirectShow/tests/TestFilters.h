#pragma once
// Small filters that tests build graphs from: a counting source, a transform that can change the subtype
// and drop samples, and a renderer that records what reaches it.

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "Platform/DirectShow/CRenderedInputPin.h"
#include "Platform/DirectShow/CSource.h"
#include "Platform/DirectShow/CTransformFilter.h"
#include "Platform/DirectShow/ControlInterfaces.h"

namespace dstest {

// Subtypes of the test stream: "A" from the source, "B" after conversion.
inline constexpr GUID kSubtypeA = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 0xA}};
inline constexpr GUID kSubtypeB = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 0xB}};
inline constexpr CLSID kSourceClass = {0x5A000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr CLSID kRendererClass = {0x5A000002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
inline constexpr CLSID kTransformClass = {0x5A000003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
inline constexpr CLSID kTransformClass2 = {0x5A000004, 0, 0, {0, 0, 0, 0, 0, 0, 0, 4}};

CMediaType StreamType(const GUID& subtype, ULONG sampleSize = 64, LONG width = 8, LONG height = 8);

// Delivers `count` samples of `size` bytes (byte i of sample n is n + i), each stamped with its number,
// then ends the stream. count < 0: never ends.
class TestSource : public CSource {
 public:
  TestSource(const GUID& subtype, int count, LONG size = 64);
  static TestSource* Make(const GUID& subtype, int count, LONG size = 64);  // one reference
  std::atomic<int> delivered{0};
  // When set before connecting: every sample carries these bytes, and the format block this picture size.
  std::vector<BYTE> payload;
  LONG width = 8, height = 8;
  // Called on the worker before each sample (the test may stop the graph from here).
  std::function<void(int)> beforeSample;
  std::atomic<LONGLONG> seekedTo{-1};  // the last absolute position set through the output pin

 private:
  // The output pin seeks: it records the position it is asked for.
  class Stream : public CSourceStream, public IMediaSeeking {
   public:
    Stream(TestSource* filter, HRESULT* hr)
        : CSourceStream("Test stream", hr, filter, u"Out"), m_owner(filter) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
      if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
      return CSourceStream::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT GetMediaType(CMediaType* type) override;
    using CSourceStream::GetMediaType;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT FillBuffer(IMediaSample* sample) override;

    HRESULT GetCapabilities(DWORD* c) override {
      *c = AM_SEEKING_CanSeekAbsolute;
      return S_OK;
    }
    HRESULT CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
    HRESULT IsFormatSupported(const GUID*) override { return E_NOTIMPL; }
    HRESULT QueryPreferredFormat(GUID*) override { return E_NOTIMPL; }
    HRESULT GetTimeFormat(GUID*) override { return E_NOTIMPL; }
    HRESULT IsUsingTimeFormat(const GUID*) override { return E_NOTIMPL; }
    HRESULT SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
    HRESULT GetDuration(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT SetPositions(LONGLONG* current, DWORD flags, LONGLONG*, DWORD) override {
      if ((flags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning)
        m_owner->seekedTo = *current;
      return S_OK;
    }
    HRESULT GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT SetRate(double) override { return E_NOTIMPL; }
    HRESULT GetRate(double*) override { return E_NOTIMPL; }

   private:
    TestSource* m_owner;
    int m_next = 0;
  };
  friend class Stream;
  GUID m_subtype;
  int m_count;
  LONG m_size;
};

// Converts `from` into `to` (each byte + 1); with dropEvery = k every k-th sample is dropped (S_FALSE).
class TestTransform : public CTransformFilter {
 public:
  TestTransform(const CLSID& clsid, const GUID& from, const GUID& to, int dropEvery = 0);
  static CUnknown* CreateAToB(LPUNKNOWN outer, HRESULT* hr);
  static CUnknown* CreateAToBSecond(LPUNKNOWN outer, HRESULT* hr);
  HRESULT CheckInputType(const CMediaType* in) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
  std::atomic<int> started{0};
  std::atomic<int> stopped{0};
  HRESULT StartStreaming() override {
    ++started;
    return S_OK;
  }
  HRESULT StopStreaming() override {
    ++stopped;
    return S_OK;
  }

 private:
  GUID m_from, m_to;
  int m_dropEvery;
  int m_seen = 0;
};

struct Received {
  std::vector<BYTE> data;
  REFERENCE_TIME start = -1;
  bool discontinuity = false;
};

// Accepts one subtype (GUID_NULL: any) and records every sample.
class TestRenderer : public CBaseFilter {
 public:
  explicit TestRenderer(const GUID& subtype);
  static TestRenderer* Make(const GUID& subtype);  // one reference
  ~TestRenderer() override;
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  std::vector<Received> Samples();
  std::function<void(int)> onSample;  // called on the streaming thread after each sample

 private:
  class Input : public CRenderedInputPin {
   public:
    Input(TestRenderer* filter, HRESULT* hr);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT Receive(IMediaSample* sample) override;

   private:
    TestRenderer* m_owner;
  };
  CCritSec m_filterLock;
  std::mutex m_samplesLock;
  std::vector<Received> m_samples;
  GUID m_subtype;
  Input* m_pin;
};

template <typename T>
IPin* PinOf(T* filter, int n) {
  return filter->GetPin(n);
}

}  // namespace dstest

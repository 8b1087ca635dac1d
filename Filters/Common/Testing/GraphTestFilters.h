#pragma once
// Filters for the stream filter tests: a sink that records every sample that reaches it, and a source that
// delivers a prepared list of samples of one media type once the graph runs, then ends the stream (or
// repeats without end).

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "Include/BoardRecords.h"
#include "Platform/DirectShow/CRenderedInputPin.h"
#include "Platform/DirectShow/CSource.h"
#include "Platform/DirectShow/KsInterfaces.h"

namespace filters_testing {

// Stands in for a board filter's property set: answers Get of the codec set's raw frame format with
// `format` and records every Set. Its IUnknown is the filter's.
class RawFormatProperties : public IKsPropertySet {
 public:
  explicit RawFormatProperties(IUnknown* owner) : m_owner(owner) {}
  HRESULT QueryInterface(REFIID iid, void** object) override { return m_owner->QueryInterface(iid, object); }
  ULONG AddRef() override { return m_owner->AddRef(); }
  ULONG Release() override { return m_owner->Release(); }
  HRESULT Set(REFGUID set, DWORD id, LPVOID instance, DWORD instanceLength, LPVOID data,
              DWORD length) override;
  HRESULT Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceLength, LPVOID data, DWORD length,
              DWORD* returned) override;
  HRESULT QuerySupported(REFGUID, DWORD, DWORD*) override { return E_NOTIMPL; }

  tRawFrameFormat format{};
  std::vector<tRawFrameFormat> sets;  // the raw frame formats set, in order
  int instanceLengthOfLastSet = -1;

 private:
  IUnknown* m_owner;
};

struct ReceivedSample {
  std::vector<BYTE> data;
  REFERENCE_TIME start = -1;
  REFERENCE_TIME stop = -1;
  bool discontinuity = false;
  bool syncPoint = false;
  LONGLONG arrival = 0;  // performance counter at arrival
};

class RecordingSink : public CBaseFilter {
 public:
  // Accepts every type of this major type (GUID_NULL: any) and subtype (GUID_NULL: any).
  static RecordingSink* Make(const GUID& subtype = GUID_NULL);  // one reference
  ~RecordingSink() override;
  // Serves IKsPropertySet through `properties` once set (as a board filter would).
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
  RawFormatProperties properties{GetOwner()};
  bool serveProperties = false;
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  IPin* InputPin();

  std::vector<ReceivedSample> Samples();
  // Waits until at least `count` samples arrived; false after the time-out.
  bool WaitForSamples(std::size_t count, int timeoutMs = 20000);
  CMediaType ConnectedType();

 private:
  explicit RecordingSink(const GUID& subtype);
  class Input : public CRenderedInputPin {
   public:
    Input(RecordingSink* filter, HRESULT* hr);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT Receive(IMediaSample* sample) override;

   private:
    RecordingSink* m_owner;
  };
  CCritSec m_filterLock;
  std::mutex m_samplesLock;
  std::condition_variable m_arrived;
  std::vector<ReceivedSample> m_samples;
  GUID m_subtype;
  Input* m_pin = nullptr;
};

class ScriptedSource : public CSource {
 public:
  // Delivers the samples in order, stamped 0, 1, 2 ... (x 166833), then ends the stream; repeat: loops.
  static ScriptedSource* Make(const CMediaType& type, std::vector<std::vector<BYTE>> samples,
                              bool repeat = false);  // one reference
  IPin* OutputPin();
  int Delivered() const { return m_delivered; }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
  RawFormatProperties properties{GetOwner()};
  bool serveProperties = false;
  bool WaitForDelivered(int count, int timeoutMs = 20000);

 private:
  ScriptedSource(const CMediaType& type, std::vector<std::vector<BYTE>> samples, bool repeat);
  class Stream : public CSourceStream {
   public:
    Stream(ScriptedSource* filter, HRESULT* hr);
    HRESULT GetMediaType(CMediaType* type) override;
    using CSourceStream::GetMediaType;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT FillBuffer(IMediaSample* sample) override;

   private:
    ScriptedSource* m_owner;
    std::size_t m_next = 0;
  };
  CMediaType m_type;
  std::vector<std::vector<BYTE>> m_samples;
  bool m_repeat;
  std::atomic<int> m_delivered{0};
  Stream* m_stream = nullptr;
};

}  // namespace filters_testing

#pragma once
// Filters for the network filter tests: a source that delivers prepared samples of one media type (after a
// start gate opens, one every interval) and a sink that records every non-empty sample.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "Platform/DirectShow/CRenderedInputPin.h"
#include "Platform/DirectShow/CSource.h"
#include "Platform/DirectShow/KsInterfaces.h"

namespace net_testing {

// A compressed media type with a VIDEOINFOHEADER2 of this height (the sender takes its video mode from it).
CMediaType CompressedType(LONG height);
// A video type of this subtype with a VIDEOINFOHEADER2 (or VIDEOINFOHEADER) of this size.
CMediaType VideoType(const GUID& subtype, LONG width, LONG height, bool videoInfo2 = true);

class SampleSource : public CSource {
 public:
  static SampleSource* Make(const CMediaType& type, std::vector<std::vector<BYTE>> samples,
                            std::chrono::milliseconds interval);  // one reference
  IPin* OutputPin();
  void Open();  // the gate: nothing is delivered before
  int Delivered() const { return delivered_; }

 private:
  SampleSource(const CMediaType& type, std::vector<std::vector<BYTE>> samples,
               std::chrono::milliseconds interval);
  class Stream : public CSourceStream {
   public:
    Stream(SampleSource* filter, HRESULT* hr);
    HRESULT GetMediaType(CMediaType* type) override;
    using CSourceStream::GetMediaType;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT FillBuffer(IMediaSample* sample) override;

   private:
    SampleSource* owner_;
    std::size_t next_ = 0;
  };
  CMediaType type_;
  std::vector<std::vector<BYTE>> samples_;
  std::chrono::milliseconds interval_;
  std::mutex gateLock_;
  std::condition_variable gateOpened_;
  bool open_ = false;
  std::atomic<int> delivered_{0};
  Stream* stream_ = nullptr;
};

// What a non-empty sample carried besides its bytes.
struct SampleStamp {
  DWORD typeSpecificFlags = 0;
  DWORD sampleFlags = 0;
  DWORD streamId = 0;
  REFERENCE_TIME start = 0, stop = 0;
  bool mediaTime = false;
  LONGLONG mediaStart = 0, mediaStop = 0;
};

class RecordingSink : public CBaseFilter {
 public:
  // kernelStreaming: the input pin answers IKsPin, as a board filter's pin does.
  static RecordingSink* Make(bool kernelStreaming = false);  // one reference
  ~RecordingSink() override;
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  IPin* InputPin();

  std::vector<std::vector<BYTE>> Samples();
  std::vector<SampleStamp> Stamps();  // one for each of Samples()
  // Waits until `done` says so about the samples so far, or the time-out passes; its last answer.
  bool WaitFor(const std::function<bool(const std::vector<std::vector<BYTE>>&)>& done, int timeoutMs = 20000);
  CMediaType ConnectedType();
  long EmptySamples() const { return empty_; }

 private:
  explicit RecordingSink(bool kernelStreaming);
  class Input : public CRenderedInputPin, public IKsPin {
   public:
    Input(RecordingSink* filter, HRESULT* hr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT Receive(IMediaSample* sample) override;

   private:
    RecordingSink* owner_;
  };
  CCritSec filterLock_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<std::vector<BYTE>> samples_;
  std::vector<SampleStamp> stamps_;
  std::atomic<long> empty_{0};
  bool kernelStreaming_;
  Input* pin_ = nullptr;
};

}  // namespace net_testing

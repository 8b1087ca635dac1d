#pragma once
// A source filter whose output pins (CSourceStream) each push samples on a worker thread of their own.
//
// The worker starts when the pin becomes active (stopped to paused) and pushes while the filter is paused or
// running: get a buffer, FillBuffer, deliver. Inactive asks it to stop, which it sees between samples (a
// wait for a buffer ends at once, as the allocator is decommitted), and waits for it, unless called on the
// worker itself. FillBuffer returning S_FALSE ends the stream (end-of-stream downstream); an error ends it
// too and reports EC_ERRORABORT. FillBuffer must not take the filter's state lock: Stop holds it while it
// waits for the worker.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/DirectShow/CBaseOutputPin.h"

class CSourceStream;

class CSource : public CBaseFilter {
 public:
  CSource(LPCSTR objectName, LPUNKNOWN outer, REFCLSID clsid, HRESULT* result = nullptr);
  ~CSource() override;  // deletes the pins still registered

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  CCritSec* pStateLock() { return &m_cStateLock; }

  // Called by CSourceStream's constructor and destructor.
  HRESULT AddPin(CSourceStream* pin);
  HRESULT RemovePin(CSourceStream* pin);
  int FindPinNumber(IPin* pin);

 protected:
  CCritSec m_cStateLock;
  std::vector<CSourceStream*> m_paStreams;
};

class CSourceStream : public CBaseOutputPin {
 public:
  CSourceStream(LPCSTR objectName, HRESULT* result, CSource* filter, LPCWSTR pinName);
  ~CSourceStream() override;

  // Fills one sample; S_OK delivers it, S_FALSE ends the stream.
  virtual HRESULT FillBuffer(IMediaSample* sample) = 0;
  virtual HRESULT OnThreadCreate() { return S_OK; }
  virtual HRESULT OnThreadDestroy() { return S_OK; }
  virtual HRESULT OnThreadStartPlay() { return S_OK; }

  // The single type of a one-type pin; used by the default GetMediaType(position) and CheckMediaType.
  virtual HRESULT GetMediaType(CMediaType* type);
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;

  HRESULT Active() override;
  HRESULT Inactive() override;

  BOOL ThreadExists() const { return m_worker.joinable(); }
  // True once Inactive asked the worker to stop.
  bool StopRequested();

 protected:
  virtual HRESULT DoBufferProcessingLoop();
  CSource* m_pFilter;

 private:
  void ThreadProc();
  void JoinWorker();

  std::mutex m_workerLock;  // guards m_bStop
  std::condition_variable m_workerWake;
  bool m_bStop = false;
  std::thread m_worker;
};

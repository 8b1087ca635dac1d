#pragma once
// "NRW Compressed Stream Render": writes every sample it receives into a stream file, a new file at every
// run, truncated to what was written at stop.
//
// The COM object is the writer; it owns the filter and its input pin, which delegate their IUnknown to it.
// Locks, in this order: the filter lock (m_Lock: the filter's state lock; Run, Pause, Stop, SetFileName) and
// then the receive lock (m_ReceiveLock: every call on the input pin's data path, and the opening and
// closing of the file, so that a file is never closed under a Receive). Receive never takes the filter lock
// while it holds the receive lock: a failed write stops the filter only after the receive lock is released,
// and its message box is shown on a thread of its own, so the streaming thread does not wait for the user.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/StreamOptions.h"
#include "Filters/Vessenor/StreamFileSink.h"
#include "Platform/DirectShow/CBaseFilter.h"
#include "Platform/DirectShow/CPosPassThru.h"
#include "Platform/DirectShow/CRenderedInputPin.h"
#include "Platform/DirectShow/FileInterfaces.h"
#include "Platform/DirectShow/PropertyPageInterfaces.h"

class CStreamFileWriter;

// Names longer than this fail SetFileName with ERROR_FILENAME_EXCED_RANGE.
constexpr std::size_t kWriterMaxFileName = 260;

class CStreamFileRenderFilter : public CBaseFilter {
 public:
  CStreamFileRenderFilter(CStreamFileWriter* writer, LPUNKNOWN owner, CCritSec* lock, HRESULT* result);
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT Pause() override;
  HRESULT Stop() override;

 private:
  CStreamFileWriter* m_pWriter;
};

class CStreamFileInputPin : public CRenderedInputPin {
 public:
  CStreamFileInputPin(CStreamFileWriter* writer, CBaseFilter* filter, CCritSec* lock, CCritSec* receiveLock,
                      HRESULT* result);
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  HRESULT ReceiveCanBlock() override { return S_FALSE; }
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;

  std::atomic<DWORD> m_samples{0};
  std::atomic<DWORD> m_bytes{0};

 private:
  CStreamFileWriter* m_pWriter;
  CCritSec* m_pReceiveLock;
};

class CStreamFileWriter : public CUnknown,
                          public IFileSinkFilter,
                          public CStreamOptions<IStreamFileSettings>,
                          public ISpecifyPropertyPages,
                          public IStreamStatistics {
 public:
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
  CStreamFileWriter(LPUNKNOWN outer, HRESULT* result);
  ~CStreamFileWriter() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IFileSinkFilter
  HRESULT SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
  HRESULT GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;
  // ISpecifyPropertyPages
  HRESULT GetPages(CAUUID* pages) override;
  // IStreamStatistics
  HRESULT GetFrameCount(DWORD* count) override;
  HRESULT GetByteCount(DWORD* count) override;

 private:
  friend class CStreamFileRenderFilter;
  friend class CStreamFileInputPin;

  // Under the filter lock; take the receive lock themselves.
  HRESULT OpenFile();
  void CloseFile();
  // Under the receive lock: the sample written as one record (the file header first when pending);
  // `error` the Win32 error of a failed write. VFW_E_TYPE_NOT_ACCEPTED when the stream's first sample is
  // not compressed video; E_POINTER when the sample has no buffer.
  HRESULT WriteSample(IMediaSample* sample, DWORD& error);
  // After a failed write or a refused stream, on the streaming thread with no lock held: the filter stops
  // and the user is told why.
  void OnWriteFailure(DWORD error);
  void OnStreamRefused();

  CCritSec m_Lock;
  CCritSec m_ReceiveLock;
  CStreamFileRenderFilter* m_pFilter = nullptr;
  CStreamFileInputPin* m_pPin = nullptr;
  CPosPassThru* m_pPosition = nullptr;
  StreamFileSink m_file;
  std::u16string m_fileName;
  bool m_hasFileName = false;
  std::atomic<DWORD> m_writeError{0};
  bool m_headerPending = true;
  std::vector<BYTE> m_writeBuffer;  // one record as written; under the receive lock
};

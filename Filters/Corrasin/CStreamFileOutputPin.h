#pragma once
// The output pin "Out" of the stream file source: it owns the file, reads the next sample straight into
// each allocator buffer on the base streaming thread, stamps it from the frame counter and paces deliveries.
//
// Locks: the pin lock (m_pinLock) is held for every delivery (FillBuffer) and by Load while it changes the
// file; it is taken after the filter's state lock where both are held (Load), never the other way round.

#include <atomic>
#include <memory>

#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Corrasin/FramePacer.h"
#include "Filters/Corrasin/MxfPictureReader.h"
#include "Filters/Corrasin/SourceFile.h"
#include "Filters/Corrasin/StreamRecordSource.h"
#include "Platform/DirectShow/CSource.h"
#include "Platform/DirectShow/ControlInterfaces.h"

class CStreamFileSourceFilter;

class CStreamFileOutputPin : public CSourceStream, public IRawFrameInfo, public IMediaSeeking {
 public:
  CStreamFileOutputPin(HRESULT* result, CStreamFileSourceFilter* filter);
  ~CStreamFileOutputPin() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IRawFrameInfo
  HRESULT GetFrameFormat(tRawFrameFormat* format) override;

  // IMediaSeeking: only a rewind, an absolute position of 0, which puts the file back at its first record
  // (or picture element); the next delivery reads from there. Other positions are not offered.
  HRESULT GetCapabilities(DWORD* capabilities) override;
  HRESULT CheckCapabilities(DWORD* capabilities) override;
  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG*) override { return E_NOTIMPL; }
  HRESULT GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
  HRESULT GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT SetRate(double rate) override { return rate == 1.0 ? S_OK : E_NOTIMPL; }
  HRESULT GetRate(double* rate) override;

  // Opens and checks the file and builds the media type; see CStreamFileSourceFilter::Load.
  HRESULT LoadFile(const std::string& ansiName);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(CMediaType* type) override;
  using CSourceStream::GetMediaType;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT FillBuffer(IMediaSample* sample) override;
  // Each run starts its time stamps from zero, so that a stopped and rewound graph plays from the start.
  HRESULT OnThreadCreate() override;

  int FileKind() const { return m_fileKind; }
  int VideoMode() const { return m_videoMode; }
  const tSourceStatistics& Statistics() const { return m_statistics; }

 private:
  REFERENCE_TIME AvgTimePerFrame() const;

  CStreamFileSourceFilter* m_pOwner;
  CCritSec m_pinLock;
  Win32SourceFile m_file;
  tSourceStatistics m_statistics;
  StreamRecordSource m_records{m_file, m_statistics};
  MxfPictureReader m_mxf{m_file, m_statistics};
  FramePacer m_pacer;
  DWORD m_frameCounter = 0;
  DWORD m_maximumSampleSize = 0;
  std::atomic<int> m_fileKind{kFileKindStream};  // read by the control interface without a lock
  std::atomic<int> m_videoMode{0};
  bool m_raw = false;
  int m_frameRate = 60;
};

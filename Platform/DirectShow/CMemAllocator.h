#pragma once
// An allocator of a fixed set of buffers in process memory.
//
// GetBuffer blocks while every buffer is out. Decommit fails every waiting and later GetBuffer; the memory
// goes once every buffer has come back, so Decommit never waits and may be called from a streaming thread
// that still holds a sample. Each buffer that is out holds a reference on the allocator.
// Lock: m_lock guards everything below it; it is never held while calling out of the allocator.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/DirectShow/CMediaSample.h"
#include "Platform/DirectShow/CUnknown.h"

class CMemAllocator : public CUnknown, public IMemAllocator {
 public:
  CMemAllocator(LPCSTR objectName, LPUNKNOWN outer, HRESULT* result);
  ~CMemAllocator() override;
  // A new allocator with one reference for the caller.
  static HRESULT Create(IMemAllocator** allocator);

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  HRESULT GetProperties(ALLOCATOR_PROPERTIES* properties) override;
  HRESULT Commit() override;
  HRESULT Decommit() override;
  HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) override;
  HRESULT ReleaseBuffer(IMediaSample* sample) override;

 private:
  struct Buffer {
    std::unique_ptr<BYTE[]> memory;
    std::unique_ptr<CMediaSample> sample;
  };
  void FreeIfIdleLocked();

  std::mutex m_lock;
  std::condition_variable m_freed;
  ALLOCATOR_PROPERTIES m_props{};
  bool m_bPropsSet = false;
  bool m_bCommitted = false;
  std::vector<Buffer> m_buffers;
  std::vector<CMediaSample*> m_free;
};

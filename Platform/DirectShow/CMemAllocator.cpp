/*
 * Lends out a fixed set of samples, each paired with its own memory. SetProperties fixes the
 * sizes, Commit builds the buffers, GetBuffer takes one from m_free, and the sample's last Release
 * brings it back through ReleaseBuffer. All buffers are home when m_free and m_buffers have equal
 * size; in the decommitted state that is the signal to free the memory.
 */
#include "Platform/DirectShow/CMemAllocator.h"

#include <new>

CMemAllocator::CMemAllocator(LPCSTR objectName, LPUNKNOWN outer, HRESULT* result)
    : CUnknown(objectName, outer, result) {}

CMemAllocator::~CMemAllocator() = default;

HRESULT CMemAllocator::Create(IMemAllocator** allocator) {
  if (allocator == nullptr) return E_POINTER;
  auto* created = new (std::nothrow) CMemAllocator("CMemAllocator", nullptr, nullptr);
  if (created == nullptr) return E_OUTOFMEMORY;
  return created->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(allocator));
}

HRESULT CMemAllocator::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (request == nullptr || actual == nullptr) return E_POINTER;
  std::lock_guard lock(m_lock);
  if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
  // Buffers still out after a decommit can be reused by the next Commit, so the sizes they were
  // built with must not change.
  if (m_free.size() != m_buffers.size()) return VFW_E_BUFFERS_OUTSTANDING;
  LONG align = request->cbAlign;
  // A power of two shares no bit with the number below it: 16 & 15 is 0, while 12 & 11 is 8 and is
  // refused.
  if (align <= 0 || (align & (align - 1)) != 0) return VFW_E_BADALIGN;
  if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0) return E_INVALIDARG;
  m_props = *request;
  // Each buffer is rounded up so that the next one would start aligned as well.
  LONG whole = m_props.cbBuffer + m_props.cbPrefix;
  // With 1000 bytes, a prefix of 4 and an alignment of 16, the whole 1004 rounds up to 1008 and
  // cbBuffer becomes 1004.
  LONG rounded = (whole + align - 1) / align * align;
  m_props.cbBuffer = rounded - m_props.cbPrefix;
  m_bPropsSet = true;
  *actual = m_props;
  return S_OK;
}

HRESULT CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
  if (properties == nullptr) return E_POINTER;
  std::lock_guard lock(m_lock);
  *properties = m_props;
  return S_OK;
}

HRESULT CMemAllocator::Commit() {
  std::lock_guard lock(m_lock);
  if (m_bCommitted) return S_OK;
  if (!m_bPropsSet || m_props.cBuffers <= 0 || m_props.cbBuffer <= 0) return VFW_E_SIZENOTSET;
  if (m_buffers.empty()) {
    try {
      m_buffers.resize(static_cast<size_t>(m_props.cBuffers));
      for (auto& buffer : m_buffers) {
        // The extra cbAlign bytes leave room for moving the start up to the boundary, which takes
        // at most cbAlign - 1.
        size_t bytes = static_cast<size_t>(m_props.cbPrefix) + m_props.cbBuffer + m_props.cbAlign;
        buffer.memory.reset(new BYTE[bytes]());
        auto address = reinterpret_cast<uintptr_t>(buffer.memory.get()) + m_props.cbPrefix;
        // The data pointer is aligned, not the prefix, which lies directly before it. Memory at
        // 4104 with a prefix of 4 gives 4108, rounded up to 4112 for an alignment of 16.
        address = (address + m_props.cbAlign - 1) / m_props.cbAlign * m_props.cbAlign;
        buffer.sample =
            std::make_unique<CMediaSample>(this, reinterpret_cast<BYTE*>(address), m_props.cbBuffer);
        m_free.push_back(buffer.sample.get());
      }
    } catch (const std::bad_alloc&) {
      m_free.clear();
      m_buffers.clear();
      return E_OUTOFMEMORY;
    }
  }
  // Buffers still out from the last commit simply come back into use.
  m_bCommitted = true;
  return S_OK;
}

HRESULT CMemAllocator::Decommit() {
  std::lock_guard lock(m_lock);
  if (!m_bCommitted) return S_OK;
  m_bCommitted = false;
  // All waiters have to wake, since each must see the cleared flag and fail.
  m_freed.notify_all();
  FreeIfIdleLocked();
  return S_OK;
}

// The caller holds m_lock. m_free goes first because it points to samples that m_buffers owns.
void CMemAllocator::FreeIfIdleLocked() {
  if (!m_bCommitted && m_free.size() == m_buffers.size()) {
    m_free.clear();
    m_buffers.clear();
  }
}

HRESULT CMemAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* /*start*/, REFERENCE_TIME* /*end*/,
                                 DWORD flags) {
  if (sample == nullptr) return E_POINTER;
  *sample = nullptr;
  CMediaSample* taken = nullptr;
  {
    std::unique_lock lock(m_lock);
    for (;;) {
      // The state is tested again after each wakeup, and before the free list, so a decommitted
      // allocator hands out nothing even if buffers are home.
      if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
      if (!m_free.empty()) break;
      if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
      m_freed.wait(lock);
    }
    taken = m_free.back();
    m_free.pop_back();
  }
  // The buffer keeps the allocator alive until it comes back.
  GetOwner()->AddRef();
  taken->AddRef();
  *sample = taken;
  return S_OK;
}

HRESULT CMemAllocator::ReleaseBuffer(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  auto* returned = static_cast<CMediaSample*>(sample);
  // The reset must precede the push: once listed, the sample can be taken by another thread.
  returned->Reset();
  {
    std::lock_guard lock(m_lock);
    m_free.push_back(returned);
    m_freed.notify_one();
    FreeIfIdleLocked();
  }
  // This may drop the last reference and destroy the allocator, so it comes after the lock is
  // released and no member is used afterwards.
  GetOwner()->Release();
  return S_OK;
}

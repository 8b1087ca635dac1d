/*
 * Copies and frees media type records together with what they own: the format block and one
 * reference on pUnk. Allocation and release go through the TaskMem pair, so blocks must not be
 * mixed with those of new and delete.
 */
#include "Platform/DirectShow/MediaType.h"

#include "Platform/Com/ComApi.h"

#include <cstring>

namespace dshow {
void* TaskMemAlloc(size_t bytes) {
  // malloc(0) may return null, which callers would take for lack of memory.
  return std::malloc(bytes ? bytes : 1);
}
void TaskMemFree(void* block) {
  std::free(block);
}
}  // namespace dshow

void FreeMediaType(AM_MEDIA_TYPE& type) {
  if (type.cbFormat != 0 || type.pbFormat != nullptr) {
    dshow::TaskMemFree(type.pbFormat);
    // Clearing the fields makes a second call on the same record harmless.
    type.cbFormat = 0;
    type.pbFormat = nullptr;
  }
  if (type.pUnk != nullptr) {
    type.pUnk->Release();
    type.pUnk = nullptr;
  }
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return;
  FreeMediaType(*type);
  dshow::TaskMemFree(type);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  if (target == nullptr || source == nullptr) return E_POINTER;
  *target = *source;
  if (source->cbFormat != 0 && source->pbFormat != nullptr) {
    target->pbFormat = static_cast<BYTE*>(dshow::TaskMemAlloc(source->cbFormat));
    if (target->pbFormat == nullptr) {
      target->cbFormat = 0;
      // The struct assignment copied the source's pointer without a reference, so it is dropped
      // here; otherwise freeing the target would release a reference it never took.
      target->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  } else {
    target->cbFormat = 0;
    target->pbFormat = nullptr;
  }
  if (target->pUnk != nullptr) target->pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
  auto* type = static_cast<AM_MEDIA_TYPE*>(dshow::TaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (type == nullptr) return nullptr;
  if (FAILED(CopyMediaType(type, source))) {
    // A failed copy owns nothing, and with a null source the record is still uninitialised, so
    // only the block itself is freed.
    dshow::TaskMemFree(type);
    return nullptr;
  }
  return type;
}

#pragma once
// Creation of the driver's device, filter and pin objects: each is allocated from nonpaged pool (tag "KsOA"),
// added to the kernel-streaming object's bag with a free routine that destroys it, and made the object's
// context. The object's initialisation runs next; a failure other than STATUS_PENDING removes it from the bag
// again (which frees it).

#include <new>
#include <utility>

#include "Driver/Base/StreamingApi.h"

namespace tressil {

inline constexpr ULONG kObjectPoolTag = 0x414F734B;  // "KsOA"

template <typename T>
void FreeBagObject(PVOID object) {
  if (object == nullptr) return;
  static_cast<T*>(object)->~T();
  ExFreePoolWithTag(object, kObjectPoolTag);
}

// Makes a T for a kernel-streaming object with the given bag and context slot. 0xC000009A when the pool or
// the bag refuses; otherwise the status of init(object).
template <typename T, typename Init>
NTSTATUS CreateBagObject(KSOBJECT_BAG bag, PVOID& context, Init&& init) {
  void* memory = ExAllocatePoolWithTag(NonPagedPool, sizeof(T), kObjectPoolTag);
  if (memory == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  T* object = new (memory) T();
  if (!NT_SUCCESS(KsAddItemToObjectBag(bag, object, &FreeBagObject<T>))) {
    FreeBagObject<T>(object);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  context = object;
  const NTSTATUS status = std::forward<Init>(init)(*object);
  if (!NT_SUCCESS(status) && status != STATUS_PENDING) {
    context = nullptr;
    KsRemoveItemFromObjectBag(bag, object, TRUE);
  }
  return status;
}

// Removes an object from its bag, which frees it.
inline void DestroyBagObject(KSOBJECT_BAG bag, PVOID& context) {
  if (context == nullptr) return;
  KsRemoveItemFromObjectBag(bag, context, TRUE);
  context = nullptr;
}

}  // namespace tressil

#pragma once
// The create and close pattern of the driver's device, filter and pin objects: the kernel-streaming object
// gets a driver object of type T as its context (from the object bag, see KsObjectBag.h), and that object's
// Initialize runs; a close runs the object's Close and then removes the object unless Close is pending.
//
// T provides: SetKsObject(kernel-streaming object), NTSTATUS Initialize(PIRP) (filters and pins) and
// NTSTATUS Close(PIRP).

#include "Driver/Device/KsObjectBag.h"

namespace tressil {

// Every pin's frames carry the stream header followed by the video frame information.
inline constexpr ULONG kPinStreamHeaderSize = 112;

template <typename T>
NTSTATUS FilterCreate(PKSFILTER filter, PIRP irp) {
  return CreateBagObject<T>(filter->Bag, filter->Context, [&](T& object) {
    object.SetKsObject(filter);
    return object.Initialize(irp);
  });
}

template <typename T>
NTSTATUS FilterClose(PKSFILTER filter, PIRP irp) {
  T* object = static_cast<T*>(filter->Context);
  if (object == nullptr) return STATUS_SUCCESS;
  const NTSTATUS status = object->Close(irp);
  if (status != STATUS_PENDING) DestroyBagObject(filter->Bag, filter->Context);
  return status;
}

template <typename T>
NTSTATUS PinCreate(PKSPIN pin, PIRP irp) {
  pin->StreamHeaderSize = kPinStreamHeaderSize;
  return CreateBagObject<T>(pin->Bag, pin->Context, [&](T& object) {
    object.SetKsObject(pin);
    return object.Initialize(irp);
  });
}

template <typename T>
NTSTATUS PinClose(PKSPIN pin, PIRP irp) {
  T* object = static_cast<T*>(pin->Context);
  if (object == nullptr) return STATUS_SUCCESS;
  const NTSTATUS status = object->Close(irp);
  if (status != STATUS_PENDING) DestroyBagObject(pin->Bag, pin->Context);
  return status;
}

// Device Add: the device object, with no initialisation of its own (the start does that).
template <typename T>
NTSTATUS DeviceAdd(PKSDEVICE device) {
  return CreateBagObject<T>(device->Bag, device->Context, [&](T& object) {
    object.SetKsObject(device);
    return STATUS_SUCCESS;
  });
}

// Device Remove: nothing beyond freeing the device object.
inline void DeviceRemove(PKSDEVICE device, PIRP) {
  DestroyBagObject(device->Bag, device->Context);
}

}  // namespace tressil

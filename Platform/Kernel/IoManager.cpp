/*
 * Allocates IRPs and device objects from non-paged pool and sends an IRP to a driver by a plain
 * function call on the caller's thread. A new device joins the head of its driver's list and can
 * then be stacked on another device through AttachedDevice. IoCallDriver picks the routine from
 * the IRP's stack location, so the sender fills that in first. No lock is taken here for the lists
 * or the stack links.
 */
#include "Platform/Kernel/IoManager.h"

#include <cstring>
#include <new>

#include "Platform/Kernel/Pool.h"

namespace {
constexpr ULONG kDeviceTag = ztc::kernel::PoolTag("Devi");
constexpr ULONG kIrpTag = ztc::kernel::PoolTag("Irp ");
}  // namespace

void IoCompleteRequest(PIRP irp, CCHAR) {
  irp->Completed = TRUE;
}

NTSTATUS IoCallDriver(PDEVICE_OBJECT deviceObject, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  stack->DeviceObject = deviceObject;
  // The table has 0x1B + 1 = 28 entries, so 0x1B is the last valid index; 0x1C yields null and is
  // completed below like an empty slot.
  PDRIVER_DISPATCH dispatch = stack->MajorFunction <= IRP_MJ_MAXIMUM_FUNCTION
                                  ? deviceObject->DriverObject->MajorFunction[stack->MajorFunction]
                                  : nullptr;
  if (dispatch == nullptr) {
    irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
  }
  return dispatch(deviceObject, irp);
}

PIRP IoAllocateIrp(CCHAR, BOOLEAN) {
  auto* irp = static_cast<PIRP>(ExAllocatePoolWithTag(NonPagedPool, sizeof(IRP), kIrpTag));
  if (irp == nullptr) return nullptr;
  std::memset(irp, 0, sizeof(IRP));
  irp->Size = sizeof(IRP);
  // Stays as the result if no dispatch routine sets a status. The zeroed stack location reads as
  // IRP_MJ_CREATE (0) until the sender sets its major function.
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  return irp;
}

void IoFreeIrp(PIRP irp) {
  ExFreePoolWithTag(irp, kIrpTag);
}

NTSTATUS IoCreateDevice(PDRIVER_OBJECT driverObject, ULONG deviceExtensionSize, PUNICODE_STRING,
                        DEVICE_TYPE deviceType, ULONG deviceCharacteristics, BOOLEAN,
                        PDEVICE_OBJECT* deviceObject) {
  if (driverObject == nullptr || deviceObject == nullptr) return STATUS_INVALID_PARAMETER;
  // Rounds up to a multiple of 16 so the extension can follow in the same block: 72 would become
  // (72 + 15) / 16 * 16 = 80.
  const SIZE_T extensionOffset = (sizeof(DEVICE_OBJECT) + 15) / 16 * 16;
  auto* memory = static_cast<unsigned char*>(
      ExAllocatePoolWithTag(NonPagedPool, extensionOffset + deviceExtensionSize, kDeviceTag));
  if (memory == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  std::memset(memory, 0, extensionOffset + deviceExtensionSize);
  auto* device = new (memory) DEVICE_OBJECT{};
  device->Size = static_cast<USHORT>(sizeof(DEVICE_OBJECT));
  device->DriverObject = driverObject;
  device->DeviceType = deviceType;
  device->Characteristics = deviceCharacteristics;
  device->Flags = DO_DEVICE_INITIALIZING;
  device->DeviceExtension = deviceExtensionSize > 0 ? memory + extensionOffset : nullptr;
  device->StackSize = 1;
  device->NextDevice = driverObject->DeviceObject;
  driverObject->DeviceObject = device;
  *deviceObject = device;
  return STATUS_SUCCESS;
}

void IoDeleteDevice(PDEVICE_OBJECT deviceObject) {
  if (deviceObject == nullptr) return;
  // Walks the links rather than the devices, so removing the list head needs no special case.
  PDEVICE_OBJECT* link = &deviceObject->DriverObject->DeviceObject;
  while (*link != nullptr && *link != deviceObject) link = &(*link)->NextDevice;
  if (*link == deviceObject) *link = deviceObject->NextDevice;
  ExFreePoolWithTag(deviceObject, kDeviceTag);
}

PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT sourceDevice, PDEVICE_OBJECT targetDevice) {
  // With B already on A, attaching C to A stops at B, gives C a StackSize of 3 and returns B.
  PDEVICE_OBJECT top = targetDevice;
  while (top->AttachedDevice != nullptr) top = top->AttachedDevice;
  top->AttachedDevice = sourceDevice;
  sourceDevice->StackSize = static_cast<CCHAR>(top->StackSize + 1);
  return top;
}

// Takes the lower device, the one IoAttachDeviceToDeviceStack returned, because the link is stored
// there.
void IoDetachDevice(PDEVICE_OBJECT targetDevice) {
  targetDevice->AttachedDevice = nullptr;
}

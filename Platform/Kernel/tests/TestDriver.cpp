// A driver plug-in of a few lines for the driver host tests: it records what the kernel hands it.

#include <atomic>
#include <cstring>

#include "Platform/Kernel/Kernel.h"
#include "Platform/Kernel/tests/TestDriverRecord.h"

namespace {

// Shared by all the callbacks below and handed out by TestDriverState, so a test can set failEntry
// before DriverEntry and read the counters after each step.
TestDriverRecord record;
PDEVICE_OBJECT functionalDevice = nullptr;
PDEVICE_OBJECT lowerDevice = nullptr;

// Creates the functional device and puts it on top of the physical one. The device below is kept
// because the remove request needs it to detach.
NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physical) {
  NTSTATUS status = IoCreateDevice(driver, 0, nullptr, FILE_DEVICE_KS, 0, FALSE, &functionalDevice);
  if (!NT_SUCCESS(status)) return status;
  lowerDevice = IoAttachDeviceToDeviceStack(functionalDevice, physical);
  ++record.added;
  return STATUS_SUCCESS;
}

// Handles each request here and completes it in one place at the end, so every case only has to
// set status or leave it at success.
NTSTATUS Pnp(PDEVICE_OBJECT, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  NTSTATUS status = STATUS_SUCCESS;
  switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE: {
      const auto& raw = stack->Parameters.StartDevice.AllocatedResources->List[0].PartialResourceList;
      const auto& translated =
          stack->Parameters.StartDevice.AllocatedResourcesTranslated->List[0].PartialResourceList;
      record.resourceCount = translated.Count;
      // The count is stored in full above, but the record has room for three descriptors, so the
      // copying stops there.
      for (ULONG i = 0; i < translated.Count && i < 3; ++i) {
        record.types[i] = translated.PartialDescriptors[i].Type;
        // This is read from a union whatever the descriptor's type, so it is a vector only where
        // the type is an interrupt.
        record.rawVector[i] = raw.PartialDescriptors[i].u.Interrupt.Vector;
      }
      auto* window = static_cast<PUCHAR>(
          MmMapIoSpace(translated.PartialDescriptors[1].u.Memory.Start, 0x800, MmNonCached));
      if (window == nullptr) {
        status = STATUS_RESOURCE_TYPE_NOT_FOUND;
        // Leaves before started is counted, so a failed start shows as a status and not as a
        // start.
        break;
      }
      // Leaves a mark in the second resource's registers that can be looked for on the device.
      WRITE_REGISTER_ULONG(reinterpret_cast<PULONG>(window + 0x20), 0xC0FFEE);
      MmUnmapIoSpace(window, 0x800);
      ++record.started;
      break;
    }
    case IRP_MN_QUERY_CAPABILITIES:
      stack->Parameters.DeviceCapabilities.Capabilities->Removable = 0;
      stack->Parameters.DeviceCapabilities.Capabilities->UniqueID = 1;
      break;
    case IRP_MN_STOP_DEVICE:
      ++record.stopped;
      break;
    case IRP_MN_REMOVE_DEVICE:
      ++record.removed;
      // Detach first: the device must be off the stack before it is deleted.
      IoDetachDevice(lowerDevice);
      IoDeleteDevice(functionalDevice);
      functionalDevice = nullptr;
      break;
    default:
      break;
  }
  // The status goes into the request before completion, and the return uses the local copy because
  // the request may no longer be touched afterwards.
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

void Unload(PDRIVER_OBJECT) {
  ++record.unloaded;
}

}  // namespace

// C linkage and default visibility let the symbol be found by its plain name in the loaded
// plug-in. The pointer is good only while the plug-in stays loaded.
extern "C" __attribute__((visibility("default"))) TestDriverRecord* TestDriverState() {
  return &record;
}

extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(PDRIVER_OBJECT driver,
                                                                       PUNICODE_STRING registryPath) {
  // Length counts bytes, so half of it is the number of UTF-16 units; the buffer need not end in a
  // zero.
  const std::u16string path(registryPath->Buffer, registryPath->Length / 2);
  record.pathMatches = path == u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\ZTCTEST" ? 1 : 0;
  // The path result is recorded before this, so it can be read even when entry is made to fail.
  if (record.failEntry) return STATUS_INSUFFICIENT_RESOURCES;
  driver->DriverExtension->AddDevice = AddDevice;
  driver->MajorFunction[IRP_MJ_PNP] = Pnp;
  driver->DriverUnload = Unload;
  return STATUS_SUCCESS;
}

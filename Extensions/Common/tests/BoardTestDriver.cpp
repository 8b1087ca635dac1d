// A kernel-streaming driver for the tests of the extensions behind the real proxy: one device with three
// filters and no pins, each filter listing one board property set with every id of it, all answered by a
// BoardPropertyModel per set.

#include <new>

#include "Extensions/Common/tests/BoardPropertyModel.h"
#include "Extensions/Common/tests/BoardTestDriver.h"
#include "Include/BoardProperties.h"
#include "Platform/Kernel/Kernel.h"
#include "Platform/Streaming/Streaming.h"

namespace {

// DeviceAdd allocates with this tag and Free must release with the same one.
constexpr ULONG kTag = ztc::kernel::PoolTag("BxTd");

// Lives with the device, not with a filter, so every handle opened on any of the three filters
// reaches the same three models.
struct Device {
  boardtest::BoardPropertyModel capture{KSPROPSETID_CaptureBoard};
  boardtest::BoardPropertyModel codec{KSPROPSETID_CodecBoard};
  boardtest::BoardPropertyModel render{KSPROPSETID_RenderBoard};

  // The pointer leads into this Device and is valid only as long as it; a set other than these
  // three gives null.
  boardtest::BoardPropertyModel* ModelOf(const GUID& set) {
    if (set == KSPROPSETID_CaptureBoard) return &capture;
    if (set == KSPROPSETID_CodecBoard) return &codec;
    if (set == KSPROPSETID_RenderBoard) return &render;
    return nullptr;
  }
};

// Cleanup callback for the object bag. Placement new built the Device in pool memory, so the
// destructor is called by hand before the memory goes back.
void Free(PVOID item) {
  static_cast<Device*>(item)->~Device();
  ExFreePoolWithTag(item, kTag);
}

NTSTATUS DeviceAdd(PKSDEVICE ksDevice) {
  void* memory = ExAllocatePoolWithTag(NonPagedPool, sizeof(Device), kTag);
  if (memory == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  auto* device = new (memory) Device;
  KsAddItemToObjectBag(ksDevice->Bag, device, Free);
  // HandleProperty finds the models through this pointer.
  ksDevice->Context = device;
  return STATUS_SUCCESS;
}

NTSTATUS DeviceStart(PKSDEVICE, PIRP, PCM_RESOURCE_LIST, PCM_RESOURCE_LIST) {
  return STATUS_SUCCESS;
}

// Serves get and set alike: KSPROPERTY_TYPE_SET in the flags tells the model which one it is. In
// both directions the value travels in data, the output buffer of the request, while the input
// buffer holds the KSPROPERTY and whatever follows it.
NTSTATUS HandleProperty(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  auto* device = static_cast<Device*>(KsFilterGetDevice(KsGetFilterFromIrp(irp))->Context);
  boardtest::BoardPropertyModel* model = device->ModelOf(request->Set);
  if (model == nullptr) return STATUS_NOT_IMPLEMENTED;
  const IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  const ULONG requestLength = stack->Parameters.DeviceIoControl.InputBufferLength;
  DWORD returned = 0;
  // The model sees only the bytes after the KSPROPERTY header. The subtraction can't wrap because
  // Item sets that header as the minimum request size, so streaming rejects shorter requests
  // first; a bare header leaves 0 bytes.
  const NTSTATUS status =
      model->Answer(request->Set, request->Id, (request->Flags & KSPROPERTY_TYPE_SET) != 0,
                    reinterpret_cast<const BYTE*>(request) + sizeof(KSPROPERTY),
                    requestLength - static_cast<ULONG>(sizeof(KSPROPERTY)), static_cast<BYTE*>(data),
                    stack->Parameters.DeviceIoControl.OutputBufferLength, &returned);
  irp->IoStatus.Information = returned;
  return status;
}

// The same handler fills the get and set slots. A minimum data size of 0 lets value buffers of any
// length through to the model.
constexpr KSPROPERTY_ITEM Item(ULONG id) {
  return {id, HandleProperty, sizeof(KSPROPERTY), 0, HandleProperty, nullptr, 0, nullptr, nullptr, 0};
}

// Ids missing from a list, such as 1 in the capture set, never reach HandleProperty.
const KSPROPERTY_ITEM kCaptureItems[] = {Item(0), Item(3), Item(4), Item(7), Item(8)};
const KSPROPERTY_ITEM kCodecItems[] = {Item(2), Item(3), Item(5), Item(7), Item(8)};
const KSPROPERTY_ITEM kRenderItems[] = {Item(1), Item(3), Item(4), Item(6), Item(7), Item(8)};
// The counts are written by hand and must follow the item arrays. Position matters too: entry 1
// here is used by kAutomation[1], which serves kFilters[1], the codec filter.
const KSPROPERTY_SET kSets[] = {
    {&KSPROPSETID_CaptureBoard, 5, kCaptureItems, 0, nullptr},
    {&KSPROPSETID_CodecBoard, 5, kCodecItems, 0, nullptr},
    {&KSPROPSETID_RenderBoard, 6, kRenderItems, 0, nullptr},
};
const KSAUTOMATION_TABLE kAutomation[] = {
    {1, sizeof(KSPROPERTY_ITEM), &kSets[0], 0, 0, nullptr, 0, 0, nullptr},
    {1, sizeof(KSPROPERTY_ITEM), &kSets[1], 0, 0, nullptr, 0, 0, nullptr},
    {1, sizeof(KSPROPERTY_ITEM), &kSets[2], 0, 0, nullptr, 0, 0, nullptr},
};

const GUID kCategories[] = {KSDATAFORMAT_TYPE_VIDEO};
const KSFILTER_DISPATCH kFilterDispatch = {nullptr, nullptr, nullptr, nullptr};

// Streaming keeps pointers to the descriptor's parts, so the arguments need static storage. The 1
// before kCategories is its length.
constexpr KSFILTER_DESCRIPTOR Filter(const KSAUTOMATION_TABLE* automation, const GUID* reference) {
  return {&kFilterDispatch,
          automation,
          KSFILTER_DESCRIPTOR_VERSION,
          0,
          reference,
          0,
          sizeof(KSPIN_DESCRIPTOR_EX),
          nullptr,
          1,
          kCategories,
          0,
          0,
          nullptr,
          0,
          nullptr,
          nullptr};
}

const KSFILTER_DESCRIPTOR kFilters[] = {
    Filter(&kAutomation[0], &kBoardTestCaptureFilter),
    Filter(&kAutomation[1], &kBoardTestCodecFilter),
    Filter(&kAutomation[2], &kBoardTestRenderFilter),
};
const KSFILTER_DESCRIPTOR* const kFilterList[] = {&kFilters[0], &kFilters[1], &kFilters[2]};

// Slots are positional: add comes first, start second.
const KSDEVICE_DISPATCH kDeviceDispatch = {DeviceAdd, DeviceStart, nullptr, nullptr, nullptr,
                                           nullptr,   nullptr,     nullptr, nullptr, nullptr,
                                           nullptr,   nullptr,     nullptr, nullptr};
const KSDEVICE_DESCRIPTOR kDevice = {&kDeviceDispatch, 3, kFilterList, KSDEVICE_DESCRIPTOR_VERSION, 0};

}  // namespace

// C linkage and default visibility keep the entry point findable by its plain name.
extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(PDRIVER_OBJECT driver,
                                                                       PUNICODE_STRING registryPath) {
  return KsInitializeDriver(driver, registryPath, &kDevice);
}

/*
 * Wraps system threads, interrupts and registry keys in objects that hold one kernel resource each
 * and give it back on release, disconnect or destruction. A null member marks an object that holds
 * nothing, so Release and Disconnect can be repeated. An interrupt has to take its settings from a
 * resource list before it can connect, while a registry key opens in its constructor and returns
 * the stored open error from later reads and writes.
 */
#include "Platform/Kernel/ClassLibrary.h"

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Kernel/IoManager.h"

KSystemThread::~KSystemThread() {
  Release();
}

// The handle only serves to get a counted reference to the thread object and is closed on both
// outcomes; the reference keeps thread_ valid after the thread has ended. A second Start is
// refused until Release, since overwriting thread_ would leak the first reference.
NTSTATUS KSystemThread::Start(PKSTART_ROUTINE routine, PVOID context, ACCESS_MASK access) {
  if (thread_ != nullptr) return STATUS_INVALID_DEVICE_STATE;
  HANDLE handle = nullptr;
  NTSTATUS status = PsCreateSystemThread(&handle, access, nullptr, nullptr, nullptr, routine, context);
  if (!NT_SUCCESS(status)) return status;
  PVOID object = nullptr;
  status = ObReferenceObjectByHandle(handle, access, PsThreadType, KernelMode, &object, nullptr);
  ZwClose(handle);
  if (NT_SUCCESS(status)) thread_ = static_cast<PKTHREAD>(object);
  return status;
}

void KSystemThread::Release() {
  if (thread_ != nullptr) ObDereferenceObject(thread_);
  thread_ = nullptr;
}

NTSTATUS KInterrupt::InitializeFromResource(const CM_RESOURCE_LIST* translated, ULONG ordinal) {
  if (translated == nullptr) return STATUS_RESOURCE_TYPE_NOT_FOUND;
  for (ULONG f = 0; f < translated->Count; ++f) {
    const CM_PARTIAL_RESOURCE_LIST& list = translated->List[f].PartialResourceList;
    for (ULONG i = 0; i < list.Count; ++i) {
      const CM_PARTIAL_RESOURCE_DESCRIPTOR& descriptor = list.PartialDescriptors[i];
      if (descriptor.Type != CmResourceTypeInterrupt) continue;
      // With ordinal 1, the first interrupt descriptor met lowers it to 0 and is passed over, and
      // the second one is taken.
      if (ordinal-- != 0) continue;
      vector_ = descriptor.u.Interrupt.Vector;
      irql_ = static_cast<KIRQL>(descriptor.u.Interrupt.Level);
      affinity_ = descriptor.u.Interrupt.Affinity;
      mode_ = (descriptor.Flags & CM_RESOURCE_INTERRUPT_LATCHED) != 0 ? Latched : LevelSensitive;
      shared_ = descriptor.ShareDisposition != CmResourceShareDeviceExclusive;
      initialized_ = true;
      return STATUS_SUCCESS;
    }
  }
  return STATUS_RESOURCE_TYPE_NOT_FOUND;
}

NTSTATUS KInterrupt::Connect(PKSERVICE_ROUTINE routine, PVOID context) {
  if (!initialized_) return STATUS_RESOURCE_TYPE_NOT_FOUND;
  if (interrupt_ != nullptr) return STATUS_INVALID_DEVICE_STATE;
  return IoConnectInterrupt(&interrupt_, routine, context, nullptr, vector_, irql_, irql_, mode_, shared_,
                            affinity_, FALSE);
}

void KInterrupt::Disconnect() {
  if (interrupt_ != nullptr) IoDisconnectInterrupt(interrupt_);
  interrupt_ = nullptr;
}

BOOLEAN KInterrupt::Synchronize(PKSYNCHRONIZE_ROUTINE routine, PVOID context) {
  return interrupt_ != nullptr ? KeSynchronizeExecution(interrupt_, routine, context) : routine(context);
}

KRegistryKey::KRegistryKey(PCUNICODE_STRING registryPath, PCWSTR subKey, ACCESS_MASK access, bool create) {
  // Length counts bytes, and a counted string need not end in a null, so the copy goes by length.
  // The copy then supplies the terminator RtlInitUnicodeString looks for.
  std::u16string path(registryPath->Buffer, registryPath->Length / sizeof(WCHAR));
  if (subKey != nullptr && subKey[0] != 0) {
    path += u'\\';
    path += subKey;
  }
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, path.c_str());
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
  lastError_ = create ? ZwCreateKey(&handle_, access, &attributes, 0, nullptr, 0, nullptr)
                      : ZwOpenKey(&handle_, access, &attributes);
  if (!NT_SUCCESS(lastError_)) handle_ = nullptr;
}

KRegistryKey::~KRegistryKey() {
  if (handle_ != nullptr) ZwClose(handle_);
}

NTSTATUS KRegistryKey::QueryValue(PCWSTR name, ULONG& type, PVOID data, ULONG& size) {
  if (handle_ == nullptr) return lastError_;
  UNICODE_STRING valueName;
  RtlInitUnicodeString(&valueName, name);
  ULONG needed = 0;
  // Starts with 64 bytes, in ULONGLONGs to keep the structure aligned. If needed comes back as
  // 100, the buffer grows to 100 / 8 + 1 = 13 elements, 104 bytes; the loop asks again because the
  // value may have grown meanwhile.
  std::vector<ULONGLONG> buffer(8);
  NTSTATUS status;
  for (;;) {
    status = ZwQueryValueKey(handle_, &valueName, KeyValuePartialInformation, buffer.data(),
                             static_cast<ULONG>(buffer.size() * 8), &needed);
    if (status != STATUS_BUFFER_OVERFLOW && status != STATUS_BUFFER_TOO_SMALL) break;
    buffer.assign(needed / 8 + 1, 0);
  }
  if (!NT_SUCCESS(status)) return status;
  const auto* partial = reinterpret_cast<const KEY_VALUE_PARTIAL_INFORMATION*>(buffer.data());
  type = partial->Type;
  if (data != nullptr)
    std::memcpy(data, partial->Data, partial->DataLength < size ? partial->DataLength : size);
  // Compared before size is overwritten. A 10-byte value read into 4 bytes copies 4, sets size to
  // 10 and returns STATUS_BUFFER_OVERFLOW; with a null data pointer the call succeeds as a size
  // query.
  const bool fits = partial->DataLength <= size;
  size = partial->DataLength;
  return fits || data == nullptr ? STATUS_SUCCESS : STATUS_BUFFER_OVERFLOW;
}

NTSTATUS KRegistryKey::QueryValue(PCWSTR name, ULONG& value) {
  ULONG type = 0;
  ULONG data = 0;
  ULONG size = sizeof(data);
  const NTSTATUS status = QueryValue(name, type, &data, size);
  // Overflow means the value holds more than four bytes, so it is reported as a mismatch; shorter
  // values are caught by the size test below.
  if (status == STATUS_BUFFER_OVERFLOW) return STATUS_OBJECT_TYPE_MISMATCH;
  if (!NT_SUCCESS(status)) return status;
  if (type != REG_DWORD || size != sizeof(ULONG)) return STATUS_OBJECT_TYPE_MISMATCH;
  value = data;
  return STATUS_SUCCESS;
}

NTSTATUS KRegistryKey::WriteValue(PCWSTR name, ULONG type, const void* data, ULONG size) {
  if (handle_ == nullptr) return lastError_;
  UNICODE_STRING valueName;
  RtlInitUnicodeString(&valueName, name);
  return ZwSetValueKey(handle_, &valueName, 0, type, const_cast<void*>(data), size);
}

NTSTATUS KRegistryKey::WriteValue(PCWSTR name, ULONG value) {
  return WriteValue(name, REG_DWORD, &value, sizeof(value));
}

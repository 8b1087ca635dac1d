#include "Driver/Device/ParametersKey.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace tressil {
namespace {

std::u16string Wide(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

bool ParametersKey::Open(HANDLE& key, ACCESS_MASK access) const {
  std::u16string path = servicePath_ + u"\\Parameters";
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, path.c_str());
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
  key = nullptr;
  return NT_SUCCESS(ZwOpenKey(&key, access, &attributes));
}

bool ParametersKey::Read(DriverParameters& parameters) const {
  HANDLE key = nullptr;
  if (!Open(key, KEY_READ)) return false;
  for (size_t i = 0; i < kDriverParameterCount; ++i) {
    const auto which = static_cast<eDriverParameter>(i);
    const std::u16string valueName = Wide(DriverParameters::Name(which));
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, valueName.c_str());
    std::vector<UCHAR> buffer(sizeof(KEY_VALUE_PARTIAL_INFORMATION) + sizeof(ULONG));
    ULONG resultLength = 0;
    const NTSTATUS status = ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer.data(),
                                            static_cast<ULONG>(buffer.size()), &resultLength);
    if (!NT_SUCCESS(status)) continue;
    const auto* information = reinterpret_cast<const KEY_VALUE_PARTIAL_INFORMATION*>(buffer.data());
    if (information->Type != REG_DWORD || information->DataLength != sizeof(ULONG)) continue;
    ULONG value = 0;
    std::memcpy(&value, buffer.data() + offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data), sizeof(value));
    parameters.Set(which, value);
  }
  ZwClose(key);
  return true;
}

bool ParametersKey::Write(const DriverParameters& parameters) const {
  HANDLE key = nullptr;
  if (!Open(key, KEY_WRITE)) return false;
  for (size_t i = 0; i < kDriverParameterCount; ++i) {
    const auto which = static_cast<eDriverParameter>(i);
    const std::u16string valueName = Wide(DriverParameters::Name(which));
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, valueName.c_str());
    ULONG value = parameters.Get(which);
    ZwSetValueKey(key, &name, 0, REG_DWORD, &value, sizeof(value));
  }
  ZwClose(key);
  return true;
}

}  // namespace tressil

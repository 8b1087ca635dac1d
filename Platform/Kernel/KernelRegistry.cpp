/*
 * Maps the Zw registry calls onto the Reg functions. ZwOpenKey and ZwCreateKey turn the object
 * attributes into a parent HKEY and a UTF-8 path, then wrap the key they get in a KeyObject and
 * hand out a kernel handle to it. The value calls go the other way, from handle to HKEY, before
 * they touch the registry. Registry errors come back as NTSTATUS through StatusOf.
 */
#include "Platform/Kernel/KernelRegistry.h"

#include <cstring>
#include <vector>

#include "Platform/Kernel/Handles.h"
#include "Platform/Kernel/KernelInternal.h"

namespace {

// Only the address counts: it identifies key objects among the other kernel object types.
const char keyTypeTag = 0;

// Owns its HKEY and closes it when the object is destroyed, so no other code may close that HKEY.
class KeyObject final : public ztc::kernel::KernelObject {
 public:
  explicit KeyObject(HKEY key) : key_(key) {}
  ~KeyObject() override { RegCloseKey(key_); }
  POBJECT_TYPE Type() const override { return &keyTypeTag; }
  PVOID Body() override { return this; }
  HKEY Key() const { return key_; }

 private:
  HKEY key_;
};

NTSTATUS StatusOf(LONG error) {
  switch (error) {
    case ERROR_SUCCESS:
      return STATUS_SUCCESS;
    case ERROR_FILE_NOT_FOUND:
      return STATUS_OBJECT_NAME_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
      return STATUS_ACCESS_DENIED;
    case ERROR_MORE_DATA:
      return STATUS_BUFFER_OVERFLOW;
    case ERROR_INVALID_HANDLE:
      return STATUS_INVALID_HANDLE;
    // Errors without a case lose their detail here; add one above when a caller has to tell an
    // error apart.
    default:
      return STATUS_UNSUCCESSFUL;
  }
}

// Folds only text, so prefix must be given in upper case. On success rest is the index of the path
// below the prefix: "\Registry\Machine\Software" gives 18, the start of "Software", and the bare
// 17-character prefix gives 17, an empty path.
bool StartsWithFolded(const std::string& text, const char* prefix, std::size_t& rest) {
  const std::size_t length = std::strlen(prefix);
  if (text.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char a = text[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (a != prefix[i]) return false;
  }
  // The prefix must end at a segment border, or "\Registry\MachineX" would match too.
  if (text.size() > length && text[length] != '\\') return false;
  rest = text.size() > length ? length + 1 : length;
  return true;
}

// The parent key and the path below it; false for a name outside the registry.
bool Resolve(POBJECT_ATTRIBUTES attributes, HKEY& parent, std::string& path) {
  if (attributes == nullptr) return false;
  const std::string name = ztc::kernel::Narrow(attributes->ObjectName);
  // With a root handle the whole name is taken as a path below that key, and the "\Registry"
  // prefixes are not looked for.
  if (attributes->RootDirectory != nullptr) {
    auto root = ztc::kernel::LookupHandleAs<KeyObject>(attributes->RootDirectory);
    if (!root) return false;
    parent = root->Key();
    path = name;
    return true;
  }
  std::size_t rest = 0;
  if (StartsWithFolded(name, "\\REGISTRY\\MACHINE", rest)) {
    parent = HKEY_LOCAL_MACHINE;
  } else if (StartsWithFolded(name, "\\REGISTRY\\USER", rest)) {
    parent = HKEY_CURRENT_USER;
  } else {
    return false;
  }
  path = name.substr(rest);
  return true;
}

// The HKEY is borrowed from the handle's object, so callers must not close it. Null means that the
// handle gave no key object.
HKEY KeyOf(HANDLE handle) {
  auto key = ztc::kernel::LookupHandleAs<KeyObject>(handle);
  return key ? key->Key() : nullptr;
}

}  // namespace

NTSTATUS ZwOpenKey(PHANDLE keyHandle, ACCESS_MASK desiredAccess, POBJECT_ATTRIBUTES objectAttributes) {
  HKEY parent = nullptr;
  std::string path;
  // A null keyHandle, a name outside the two roots and a root handle that is no key all end in
  // this one status.
  if (keyHandle == nullptr || !Resolve(objectAttributes, parent, path)) return STATUS_OBJECT_NAME_INVALID;
  HKEY key = nullptr;
  // Access bits outside KEY_ALL_ACCESS are dropped before the registry sees them.
  const LONG error = RegOpenKeyEx(parent, path.c_str(), 0, desiredAccess & KEY_ALL_ACCESS, &key);
  if (error != ERROR_SUCCESS) return StatusOf(error);
  *keyHandle = ztc::kernel::InsertHandle(std::make_shared<KeyObject>(key));
  return STATUS_SUCCESS;
}

NTSTATUS ZwCreateKey(PHANDLE keyHandle, ACCESS_MASK desiredAccess, POBJECT_ATTRIBUTES objectAttributes, ULONG,
                     PUNICODE_STRING, ULONG createOptions, PULONG disposition) {
  HKEY parent = nullptr;
  std::string path;
  if (keyHandle == nullptr || !Resolve(objectAttributes, parent, path)) return STATUS_OBJECT_NAME_INVALID;
  HKEY key = nullptr;
  DWORD created = 0;
  const LONG error = RegCreateKeyEx(parent, path.c_str(), 0, nullptr, createOptions,
                                    desiredAccess & KEY_ALL_ACCESS, nullptr, &key, &created);
  if (error != ERROR_SUCCESS) return StatusOf(error);
  // Written only on success: the registry's own value for created or opened.
  if (disposition != nullptr) *disposition = created;
  *keyHandle = ztc::kernel::InsertHandle(std::make_shared<KeyObject>(key));
  return STATUS_SUCCESS;
}

NTSTATUS ZwQueryValueKey(HANDLE keyHandle, PUNICODE_STRING valueName,
                         KEY_VALUE_INFORMATION_CLASS informationClass, PVOID information, ULONG length,
                         PULONG resultLength) {
  HKEY key = KeyOf(keyHandle);
  if (key == nullptr) return STATUS_INVALID_HANDLE;
  if (informationClass != KeyValuePartialInformation || resultLength == nullptr)
    return STATUS_INVALID_PARAMETER;
  const std::string name = ztc::kernel::Narrow(valueName);
  DWORD type = 0;
  DWORD size = 0;
  // The first query fetches only the size, so that the second can read into a buffer that fits.
  LONG error = RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (error != ERROR_SUCCESS) return StatusOf(error);
  std::vector<BYTE> data(size);
  error = RegQueryValueEx(key, name.c_str(), nullptr, &type, data.data(), &size);
  if (error != ERROR_SUCCESS) return StatusOf(error);
  // Uses offsetof because sizeof would count Data[1] and its padding. The three ULONGs take 12
  // bytes, so a 4-byte REG_DWORD needs 16. The result length is stored before the length checks,
  // so a caller can retry with the right size.
  constexpr ULONG fixed = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);
  *resultLength = fixed + size;
  // Returns before information is touched, so a pure size query may pass length 0.
  if (length < fixed) return STATUS_BUFFER_TOO_SMALL;
  auto* partial = static_cast<PKEY_VALUE_PARTIAL_INFORMATION>(information);
  partial->TitleIndex = 0;
  partial->Type = type;
  partial->DataLength = size;
  // For a REG_DWORD, lengths 12 to 15 end here, with type and data length filled in but no data
  // bytes copied.
  if (length < fixed + size) return STATUS_BUFFER_OVERFLOW;
  std::memcpy(partial->Data, data.data(), size);
  return STATUS_SUCCESS;
}

NTSTATUS ZwSetValueKey(HANDLE keyHandle, PUNICODE_STRING valueName, ULONG, ULONG type, PVOID data,
                       ULONG dataSize) {
  HKEY key = KeyOf(keyHandle);
  if (key == nullptr) return STATUS_INVALID_HANDLE;
  const std::string name = ztc::kernel::Narrow(valueName);
  return StatusOf(RegSetValueEx(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), dataSize));
}

NTSTATUS ZwDeleteValueKey(HANDLE keyHandle, PUNICODE_STRING valueName) {
  HKEY key = KeyOf(keyHandle);
  if (key == nullptr) return STATUS_INVALID_HANDLE;
  const std::string name = ztc::kernel::Narrow(valueName);
  return StatusOf(RegDeleteValue(key, name.c_str()));
}

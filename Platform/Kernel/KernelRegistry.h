#pragma once
// The driver's registry access: "\Registry\Machine\..." names reach HKEY_LOCAL_MACHINE of the registry
// stand-in (one store for driver and applications), "\Registry\User\..." HKEY_CURRENT_USER. Names are 16-bit
// strings; they are passed on as UTF-8.

#include "Platform/Kernel/IoManager.h"
#include "Platform/Kernel/ObjectAttributes.h"
#include "Platform/Registry/Registry.h"  // REG_DWORD, KEY_READ ...

enum KEY_VALUE_INFORMATION_CLASS {
  KeyValueBasicInformation = 0,
  KeyValueFullInformation,
  KeyValuePartialInformation
};

struct KEY_VALUE_PARTIAL_INFORMATION {
  ULONG TitleIndex;
  ULONG Type;
  ULONG DataLength;
  UCHAR Data[1];  // DataLength bytes
};
using PKEY_VALUE_PARTIAL_INFORMATION = KEY_VALUE_PARTIAL_INFORMATION*;

// STATUS_OBJECT_NAME_NOT_FOUND for a missing key; the name may be relative to RootDirectory (a key handle).
NTSTATUS ZwOpenKey(PHANDLE keyHandle, ACCESS_MASK desiredAccess, POBJECT_ATTRIBUTES objectAttributes);
// Opens or creates the key (and the keys above it). disposition may be null.
NTSTATUS ZwCreateKey(PHANDLE keyHandle, ACCESS_MASK desiredAccess, POBJECT_ATTRIBUTES objectAttributes,
                     ULONG titleIndex, PUNICODE_STRING keyClass, ULONG createOptions, PULONG disposition);
// Only KeyValuePartialInformation. STATUS_OBJECT_NAME_NOT_FOUND for a missing value; STATUS_BUFFER_TOO_SMALL
// when the buffer cannot hold the fixed part, STATUS_BUFFER_OVERFLOW when it holds only that (the fixed part
// is filled); *resultLength is the size needed.
NTSTATUS ZwQueryValueKey(HANDLE keyHandle, PUNICODE_STRING valueName,
                         KEY_VALUE_INFORMATION_CLASS keyValueInformationClass, PVOID keyValueInformation,
                         ULONG length, PULONG resultLength);
NTSTATUS ZwSetValueKey(HANDLE keyHandle, PUNICODE_STRING valueName, ULONG titleIndex, ULONG type, PVOID data,
                       ULONG dataSize);
NTSTATUS ZwDeleteValueKey(HANDLE keyHandle, PUNICODE_STRING valueName);

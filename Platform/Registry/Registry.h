#pragma once
// The registry: the Win32 registry functions over hive files under the system root.
//
// Strings are char-based (UTF-8). Key and value names compare case-insensitively (ASCII) and keep the case
// they were created with. HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes, as for machine-wide
// registrations on Windows. Every function may be called from any thread; each change is one atomic
// read-modify-write of the hive file under a file lock, so several processes may write at once.

#include "Platform/Base/WinError.h"
#include "Platform/Base/WinTypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights. Setting or deleting needs KEY_SET_VALUE, creating a subkey KEY_CREATE_SUB_KEY, reading
// KEY_QUERY_VALUE; a handle opened without the right gets ERROR_ACCESS_DENIED.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM STANDARD_RIGHTS_READ = READ_CONTROL;
inline constexpr REGSAM STANDARD_RIGHTS_WRITE = READ_CONTROL;
inline constexpr REGSAM STANDARD_RIGHTS_ALL = 0x001F0000;
inline constexpr REGSAM SYNCHRONIZE = 0x00100000;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = 0x00020019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;
inline constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;

// RegCreateKeyEx options and dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// subKey null or empty opens a new handle to hKey itself. ERROR_FILE_NOT_FOUND for a missing key.
LSTATUS RegOpenKeyEx(HKEY hKey, LPCSTR subKey, DWORD options, REGSAM samDesired, PHKEY result);
LSTATUS RegOpenKey(HKEY hKey, LPCSTR subKey, PHKEY result);
// Opens subKey, creating it and every missing key above it. disposition may be null.
LSTATUS RegCreateKeyEx(HKEY hKey, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                       REGSAM samDesired, const void* securityAttributes, PHKEY result, LPDWORD disposition);
LSTATUS RegCreateKey(HKEY hKey, LPCSTR subKey, PHKEY result);
LSTATUS RegCloseKey(HKEY hKey);
LSTATUS RegFlushKey(HKEY hKey);

// type and data may be null. With data null and cbData given: the size only. A buffer too short:
// ERROR_MORE_DATA with *cbData the size needed, *type set, data untouched. The data is the bytes stored,
// as stored: a string written without its terminating zero reads back without one.
LSTATUS RegQueryValueEx(HKEY hKey, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                        LPDWORD cbData);
// Stores exactly cbData bytes of data under the name (null or "" is the key's default value).
LSTATUS RegSetValueEx(HKEY hKey, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                      DWORD cbData);
LSTATUS RegDeleteValue(HKEY hKey, LPCSTR valueName);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise, as on Windows).
LSTATUS RegDeleteKey(HKEY hKey, LPCSTR subKey);
// Deletes subKey with everything below it; subKey null or empty deletes everything below hKey and its values.
LSTATUS RegDeleteTree(HKEY hKey, LPCSTR subKey);

// Enumeration in name order (case-insensitive). ERROR_NO_MORE_ITEMS past the end; ERROR_MORE_DATA when
// the name buffer (cchName characters including the terminating zero) or the data buffer is too short.
LSTATUS RegEnumKeyEx(HKEY hKey, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD reserved, LPSTR keyClass,
                     LPDWORD cchClass, PFILETIME lastWriteTime);
LSTATUS RegEnumValue(HKEY hKey, DWORD index, LPSTR valueName, LPDWORD cchValueName, LPDWORD reserved,
                     LPDWORD type, LPBYTE data, LPDWORD cbData);
// Counts and longest names (in characters, without the terminating zero) and data; any pointer may be null.
LSTATUS RegQueryInfoKey(HKEY hKey, LPSTR keyClass, LPDWORD cchClass, LPDWORD reserved, LPDWORD subKeys,
                        LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen,
                        LPDWORD maxValueLen, LPDWORD securityDescriptor, PFILETIME lastWriteTime);

// The A-suffixed names are the same functions.
#define RegOpenKeyExA RegOpenKeyEx
#define RegCreateKeyExA RegCreateKeyEx
#define RegQueryValueExA RegQueryValueEx
#define RegSetValueExA RegSetValueEx
#define RegDeleteValueA RegDeleteValue
#define RegDeleteKeyA RegDeleteKey
#define RegDeleteTreeA RegDeleteTree
#define RegEnumKeyExA RegEnumKeyEx
#define RegEnumValueA RegEnumValue
#define RegQueryInfoKeyA RegQueryInfoKey

#pragma once
// CRegKey: an owned registry key handle with typed value access, closed when the object goes.

#include "Platform/Registry/Registry.h"

class CRegKey {
 public:
  CRegKey() = default;
  explicit CRegKey(HKEY key) : m_hKey(key) {}
  CRegKey(CRegKey&& other) noexcept : m_hKey(other.Detach()) {}
  CRegKey& operator=(CRegKey&& other) noexcept;
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;
  ~CRegKey() { Close(); }

  operator HKEY() const { return m_hKey; }

  // Close the held key first, then open or create; on failure the object holds no key.
  LONG Open(HKEY parent, LPCSTR keyName, REGSAM samDesired = KEY_READ | KEY_WRITE);
  LONG Create(HKEY parent, LPCSTR keyName, LPSTR keyClass = nullptr, DWORD options = REG_OPTION_NON_VOLATILE,
              REGSAM samDesired = KEY_READ | KEY_WRITE, const void* securityAttributes = nullptr,
              LPDWORD disposition = nullptr);
  LONG Close();
  void Attach(HKEY key);
  HKEY Detach();

  // As RegQueryValueEx.
  LONG QueryValue(LPCSTR valueName, DWORD* type, void* data, ULONG* bytes);
  // ERROR_INVALID_DATA for a value of another type (or a DWORD value of another size).
  LONG QueryDWORDValue(LPCSTR valueName, DWORD& value);
  // chars: buffer size in characters including the terminating zero; on success the length written
  // including the terminating zero, which is added when the stored string lacks it and room allows.
  LONG QueryStringValue(LPCSTR valueName, LPSTR value, ULONG* chars);
  LONG QueryBinaryValue(LPCSTR valueName, void* value, ULONG* bytes);

  LONG SetValue(LPCSTR valueName, DWORD type, const void* value, ULONG bytes);
  LONG SetDWORDValue(LPCSTR valueName, DWORD value);
  // Stores the string with its terminating zero.
  LONG SetStringValue(LPCSTR valueName, LPCSTR value, DWORD type = REG_SZ);
  LONG SetBinaryValue(LPCSTR valueName, const void* value, ULONG bytes);

  LONG DeleteValue(LPCSTR valueName);
  LONG DeleteSubKey(LPCSTR subKey);
  LONG RecurseDeleteKey(LPCSTR subKey);
  LONG EnumKey(DWORD index, LPSTR name, LPDWORD cchName, FILETIME* lastWriteTime = nullptr);

  HKEY m_hKey = nullptr;
};

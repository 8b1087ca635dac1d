/*
 * Keeps one registry handle and passes each call on to the registry functions, returning their
 * status codes except where a typed read or write adds a check of its own. The object owns m_hKey:
 * Open, Create and Attach close the handle held before and store the new one, while Detach gives
 * the handle up without closing it. The value and subkey methods work on the held handle, so a key
 * must have been opened, created or attached first.
 */
#include "Platform/Registry/RegKey.h"

#include <cstring>

CRegKey& CRegKey::operator=(CRegKey&& other) noexcept {
  if (this != &other) Attach(other.Detach());
  return *this;
}

LONG CRegKey::Open(HKEY parent, LPCSTR keyName, REGSAM samDesired) {
  HKEY opened = nullptr;
  LONG status = RegOpenKeyEx(parent, keyName, 0, samDesired, &opened);
  // The new key is opened before the old one is closed, so parent may be this object's own handle
  // when stepping down to a subkey. The close also happens when opening failed, which leaves
  // m_hKey null.
  Close();
  if (status == ERROR_SUCCESS) m_hKey = opened;
  return status;
}

LONG CRegKey::Create(HKEY parent, LPCSTR keyName, LPSTR keyClass, DWORD options, REGSAM samDesired,
                     const void* securityAttributes, LPDWORD disposition) {
  HKEY created = nullptr;
  LONG status = RegCreateKeyEx(parent, keyName, 0, keyClass, options, samDesired, securityAttributes,
                               &created, disposition);
  Close();
  if (status == ERROR_SUCCESS) m_hKey = created;
  return status;
}

LONG CRegKey::Close() {
  LONG status = ERROR_SUCCESS;
  if (m_hKey) status = RegCloseKey(m_hKey);
  // Cleared whatever RegCloseKey returned, so a second Close, or the destructor after it, does
  // nothing and reports success.
  m_hKey = nullptr;
  return status;
}

void CRegKey::Attach(HKEY key) {
  Close();
  m_hKey = key;
}

HKEY CRegKey::Detach() {
  HKEY key = m_hKey;
  m_hKey = nullptr;
  return key;
}

LONG CRegKey::QueryValue(LPCSTR valueName, DWORD* type, void* data, ULONG* bytes) {
  return RegQueryValueEx(m_hKey, valueName, nullptr, type, static_cast<LPBYTE>(data), bytes);
}

LONG CRegKey::QueryDWORDValue(LPCSTR valueName, DWORD& value) {
  DWORD type = 0, word = 0, size = sizeof word;
  LONG status = RegQueryValueEx(m_hKey, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&word), &size);
  // word holds four bytes, so a longer value fails with ERROR_MORE_DATA. The caller has no buffer
  // to enlarge, so this is reported as a value of the wrong kind. value is untouched on every
  // failure.
  if (status == ERROR_MORE_DATA) return ERROR_INVALID_DATA;
  if (status != ERROR_SUCCESS) return status;
  if (type != REG_DWORD || size != sizeof word) return ERROR_INVALID_DATA;
  value = word;
  return ERROR_SUCCESS;
}

LONG CRegKey::QueryStringValue(LPCSTR valueName, LPSTR value, ULONG* chars) {
  if (!chars) return ERROR_INVALID_PARAMETER;
  DWORD type = 0, size = 0;
  // Asks for the type alone first, so a value that is not a string is refused before any byte
  // reaches the caller's buffer.
  LONG status = RegQueryValueEx(m_hKey, valueName, nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  DWORD capacity = *chars;
  status = RegQueryValueEx(m_hKey, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(value), &capacity);
  // The size reported is one more than the bytes stored, to leave room for a missing terminating
  // zero: "abc" stored with its zero is 4 bytes, so a 3-byte buffer gives *chars = 5.
  if (status == ERROR_MORE_DATA) {
    *chars = capacity + 1;
    return ERROR_MORE_DATA;
  }
  if (status != ERROR_SUCCESS) return status;
  if (!value) {
    *chars = capacity + 1;
    return ERROR_SUCCESS;
  }
  // The stored string lacks its zero. "abc" stored as 3 bytes fails in a 3-byte buffer with *chars
  // = 4; in a 4-byte buffer value[3] becomes 0 and *chars is 4.
  if (capacity == 0 || value[capacity - 1] != 0) {
    if (capacity >= *chars) {
      *chars = capacity + 1;
      return ERROR_MORE_DATA;
    }
    value[capacity++] = 0;
  }
  *chars = capacity;
  return ERROR_SUCCESS;
}

LONG CRegKey::QueryBinaryValue(LPCSTR valueName, void* value, ULONG* bytes) {
  DWORD type = 0;
  LONG status = RegQueryValueEx(m_hKey, valueName, nullptr, &type, static_cast<LPBYTE>(value), bytes);
  if (status != ERROR_SUCCESS) return status;
  // The type is checked after the read, so on ERROR_INVALID_DATA the buffer and *bytes may already
  // have been written.
  return type == REG_BINARY ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

LONG CRegKey::SetValue(LPCSTR valueName, DWORD type, const void* value, ULONG bytes) {
  return RegSetValueEx(m_hKey, valueName, 0, type, static_cast<const BYTE*>(value), bytes);
}

LONG CRegKey::SetDWORDValue(LPCSTR valueName, DWORD value) {
  return RegSetValueEx(m_hKey, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG CRegKey::SetStringValue(LPCSTR valueName, LPCSTR value, DWORD type) {
  if (!value) return ERROR_INVALID_PARAMETER;
  return RegSetValueEx(m_hKey, valueName, 0, type, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(std::strlen(value) + 1));
}

LONG CRegKey::SetBinaryValue(LPCSTR valueName, const void* value, ULONG bytes) {
  return RegSetValueEx(m_hKey, valueName, 0, REG_BINARY, static_cast<const BYTE*>(value), bytes);
}

LONG CRegKey::DeleteValue(LPCSTR valueName) {
  return RegDeleteValue(m_hKey, valueName);
}

LONG CRegKey::DeleteSubKey(LPCSTR subKey) {
  return RegDeleteKey(m_hKey, subKey);
}

// A null or empty subKey clears the held key's own values and subkeys but keeps the key, where
// DeleteSubKey refuses such a name.
LONG CRegKey::RecurseDeleteKey(LPCSTR subKey) {
  return RegDeleteTree(m_hKey, subKey);
}

LONG CRegKey::EnumKey(DWORD index, LPSTR name, LPDWORD cchName, FILETIME* lastWriteTime) {
  return RegEnumKeyEx(m_hKey, index, name, cchName, nullptr, nullptr, nullptr, lastWriteTime);
}

// The helpers that work only on what the caller passes: the hexadecimal reader and the registry settings.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Libraries/Zentrox/NumberText.h"
#include "Libraries/Zentrox/Zentrox.h"

// The loop shifts eight times whatever the length, so short text fills the high digits: "1F" gives
// 0x1F000000. Callers that want the usual value pad on the left with PadHex8 first. A character
// that is no digit still takes up its place, "12G4" giving 0x12040000.
DWORD ConvertToHex(QString text) {
  text = text.toUpper();
  DWORD result = 0;
  for (qsizetype i = 0; i < 8; ++i) {
    result <<= 4;
    if (i < text.size()) {
      const QChar c = text[i];
      if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) result += zentrox::HexDigitValue(c);
    }
  }
  return result;
}

namespace {
// A string value's data: its bytes and the terminating zero.
void StoreString(CRegKey& key, LPCSTR name, const char* value) {
  // A null value is stored as an empty string, which is one byte of data: the terminating zero.
  const size_t length = value ? std::strlen(value) : 0;
  key.SetValue(name, REG_SZ, value ? value : "", static_cast<ULONG>(length + 1));
}
}  // namespace

void GetSettingStr(CRegKey& key, LPCSTR name, QString& out, LPCSTR defaultValue, DWORD maxChars) {
  // Holds at least one byte even for maxChars 0, a case in which the query is skipped and the
  // default is used.
  std::vector<char> buffer(std::max<DWORD>(maxChars, 1));
  DWORD type = REG_NONE;
  ULONG bytes = maxChars;
  if (maxChars > 0 && key.QueryValue(name, &type, buffer.data(), &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && bytes <= maxChars) {
    // With its terminating zero, or without one when there is room for it (values written without it).
    const char* end = std::find(buffer.data(), buffer.data() + bytes, '\0');
    const bool terminated = end != buffer.data() + bytes;
    // With maxChars 4, "abc" is accepted with or without its zero, but four bytes without a zero
    // are refused because no room was left for one.
    if (terminated || bytes < maxChars) {
      out = QString::fromUtf8(buffer.data(), end - buffer.data());
      return;
    }
  }
  out = QString::fromUtf8(defaultValue ? defaultValue : "");
  StoreString(key, name, defaultValue);
}

int GetSettingInt(CRegKey& key, LPCSTR name, int defaultValue) {
  DWORD value = 0;
  DWORD type = REG_NONE;
  ULONG bytes = sizeof value;
  // A value of another type counts as missing and is overwritten with the default. Negative
  // numbers survive the trip through DWORD: -1 is stored as 0xFFFFFFFF.
  if (key.QueryValue(name, &type, &value, &bytes) == ERROR_SUCCESS && type == REG_DWORD) {
    return static_cast<int>(value);
  }
  const DWORD stored = static_cast<DWORD>(defaultValue);
  key.SetValue(name, REG_DWORD, &stored, sizeof stored);
  return defaultValue;
}

void GetSettingBin(CRegKey& key, LPCSTR name, void* buffer, DWORD size, const void* defaultValue,
                   DWORD defaultSize) {
  DWORD type = REG_NONE;
  ULONG bytes = size;
  if (key.QueryValue(name, &type, buffer, &bytes) == ERROR_SUCCESS && type == REG_BINARY) return;
  key.SetValue(name, REG_BINARY, defaultValue, defaultSize);
  // The default is stored in full, but the copy stops at the smaller size: with a buffer of 8
  // bytes and a default of 4, the last 4 bytes are not written here.
  if (buffer && defaultValue) std::memcpy(buffer, defaultValue, std::min(size, defaultSize));
}

void SetSettingStr(CRegKey& key, LPCSTR name, LPCSTR value) {
  StoreString(key, name, value);
}

void SetSettingInt(CRegKey& key, LPCSTR name, int value) {
  const DWORD stored = static_cast<DWORD>(value);
  key.SetValue(name, REG_DWORD, &stored, sizeof stored);
}

void SetSettingBin(CRegKey& key, LPCSTR name, const void* data, int size) {
  // The cast below would turn -1 into a length of 4294967295. A size of 0 passes and stores an
  // empty value.
  if (size < 0) return;
  key.SetValue(name, REG_BINARY, data, static_cast<ULONG>(size));
}

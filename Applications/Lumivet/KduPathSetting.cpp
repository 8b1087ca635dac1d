#include "Applications/Lumivet/KduPathSetting.h"

#include <algorithm>

#include "Platform/Registry/RegKey.h"

namespace lumivet {

namespace {
const char* const kSettingsKey = "Software\\Norwend\\Lumivet\\Settings";
const char* const kValueName = "KduPath";
const char* const kDefaultFolder = ".\\";
}  // namespace

QString ReadKduPath() {
  CRegKey key;
  if (key.Create(HKEY_CURRENT_USER, kSettingsKey, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE) !=
      ERROR_SUCCESS) {
    return kDefaultFolder;
  }
  char buffer[kKduPathMaxBytes];
  DWORD type = REG_NONE;
  ULONG bytes = sizeof buffer;
  if (key.QueryValue(kValueName, &type, buffer, &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return kDefaultFolder;
  }
  // Older versions stored the string without its zero: the text ends at the first zero or at the data's end.
  const char* end = std::find(buffer, buffer + bytes, '\0');
  return QString::fromUtf8(buffer, end - buffer);
}

bool StoreKduPath(const QString& folder) {
  CRegKey key;
  if (key.Create(HKEY_CURRENT_USER, kSettingsKey, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE) !=
      ERROR_SUCCESS) {
    return false;
  }
  const QByteArray bytes = folder.toUtf8();
  // The data size counts the terminating zero, as a string value's size must.
  return key.SetValue(kValueName, REG_SZ, bytes.constData(), static_cast<ULONG>(bytes.size() + 1)) ==
         ERROR_SUCCESS;
}

}  // namespace lumivet

#include "Applications/Lumivet/KduPathSetting.h"

#include <algorithm>

#include "Applications/Lumivet/SettingsKey.h"

namespace lumivet {

namespace {
const char* const kValueName = "KduPath";
const char* const kDefaultFolder = ".\\";
}  // namespace

QString ReadKduPath() {
  SettingsKey key;
  if (!key.Create()) return kDefaultFolder;
  const std::optional<RegistryValue> value = key.QueryValue(kValueName, kKduPathMaxBytes);
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return kDefaultFolder;
  // Older versions stored the string without its zero; the text ends at the first zero or at the data's end.
  const auto end = std::find(value->data.begin(), value->data.end(), BYTE{0});
  return QString::fromUtf8(reinterpret_cast<const char*>(value->data.data()), end - value->data.begin());
}

bool StoreKduPath(const QString& folder) {
  SettingsKey key;
  if (!key.Create()) return false;
  const QByteArray bytes = folder.toUtf8();
  // Data size counts the terminating zero, as a string value's size must.
  return key.SetValue(kValueName, REG_SZ, reinterpret_cast<const BYTE*>(bytes.constData()),
                      static_cast<DWORD>(bytes.size() + 1));
}

}  // namespace lumivet

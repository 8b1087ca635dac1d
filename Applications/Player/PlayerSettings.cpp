/*
 * Moves the player's options between tPlayerOptions and two registry keys, one of the board driver
 * and one of the player. Each function opens the key it needs, and a key that cannot be opened is
 * skipped without a report. The load functions then leave the caller's values as they are.
 */
#include "Applications/Player/PlayerSettings.h"

#include "Libraries/Zentrox/Zentrox.h"
#include "Platform/Registry/RegKey.h"
#include "Platform/Registry/Registry.h"

namespace {

constexpr REGSAM kAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// The board driver's service key, opened one level at a time; false when a level is missing.
bool OpenDriverKey(CRegKey& key) {
  const char* levels[] = {"SYSTEM", "CurrentControlSet", "Services", "TRESSIL", "Parameters"};
  CRegKey parent;
  HKEY at = HKEY_LOCAL_MACHINE;
  for (const char* level : levels) {
    // The handle in at belongs to parent, so the next level is opened into its own object before
    // parent is replaced. key is assigned only once all levels are open.
    CRegKey next;
    if (next.Open(at, level, kAccess) != ERROR_SUCCESS) return false;
    parent = std::move(next);
    at = parent;
  }
  key = std::move(parent);
  return true;
}

// Unlike the driver key, this one is created when it does not exist.
bool OpenSettingsKey(CRegKey& key) {
  return key.Create(HKEY_CURRENT_USER, (QString(kPlayerKeyPath) + "\\Settings").toUtf8().constData(), nullptr,
                    REG_OPTION_NON_VOLATILE, kAccess) == ERROR_SUCCESS;
}

}  // namespace

void LoadOptions(tPlayerOptions& options) {
  CRegKey key;
  if (!OpenDriverKey(key)) return;
  options.inputConnector = GetSettingInt(key, "VideoInMode", 0);
  options.outputConnector = GetSettingInt(key, "VideoOutMode", 0);
  options.rateControlSize = static_cast<ULONG>(GetSettingInt(key, "RateControlSize", 0x8000));
  options.videoFormat = static_cast<BYTE>(GetSettingInt(key, "VideoFormat", 0));
}

void LoadSettings(tPlayerOptions& options) {
  CRegKey key;
  if (!OpenSettingsKey(key)) return;
  options.packetSize = GetSettingInt(key, "Packet Size", 16334);
  GetSettingStr(key, "PL Device Name", options.plDeviceName, "\\\\.\\plx1000", 261);
}

void SaveSettings(const tPlayerOptions& options) {
  CRegKey driver;
  if (OpenDriverKey(driver)) {
    SetSettingInt(driver, "VideoInMode", options.inputConnector);
    SetSettingInt(driver, "VideoOutMode", options.outputConnector);
    // The rate passes through int both ways; a value above 0x7FFFFFFF becomes negative here and
    // the cast in LoadOptions restores it.
    SetSettingInt(driver, "RateControlSize", static_cast<int>(options.rateControlSize));
    SetSettingInt(driver, "VideoFormat", options.videoFormat);
  }
  CRegKey settings;
  if (OpenSettingsKey(settings)) {
    SetSettingInt(settings, "Packet Size", options.packetSize);
    SetSettingStr(settings, "PL Device Name", options.plDeviceName.toUtf8().constData());
  }
}

/*
 * Keeps the demonstration's settings in a registry key of the current user and supplies their
 * defaults. The constructor gives both encoder records the same default, Load replaces the values
 * with stored ones or a default for each, and Save writes them back. If the key can't be opened,
 * both return silently and change nothing. The format functions take names and chip video modes
 * from the shared picture kinds.
 */
#include "Applications/Hallovar/DemoSettings.h"

#include <cstring>

#include "Libraries/Zentrox/Zentrox.h"
#include "Platform/Registry/RegKey.h"

namespace {

constexpr DWORD kPathChars = 260;

// Create opens the key or makes it if absent, so even a first Load leaves a key behind. Load asks
// for write access too.
bool OpenSettingsKey(CRegKey& key) {
  return key.Create(HKEY_CURRENT_USER, kDemoSettingsKey, nullptr, REG_OPTION_NON_VOLATILE,
                    KEY_READ | KEY_WRITE) == ERROR_SUCCESS;
}

QByteArray Text(const QString& value) {
  return value.toUtf8();
}

}  // namespace

const char* FormatName(int format) {
  const tPictureKind* kind = PictureKindOfDemoFormat(format);
  return kind != nullptr ? kind->demoFormatName : "";
}
// A format without a picture kind falls back to NTSC, here and for the other chip.
BYTE FormatVideoModeA(int format) {
  const tPictureKind* kind = PictureKindOfDemoFormat(format);
  return kind != nullptr ? kind->chip0Mode : BYTE{VIDEOMODE_NTSC};
}
BYTE FormatVideoModeB(int format) {
  const tPictureKind* kind = PictureKindOfDemoFormat(format);
  return kind != nullptr ? kind->chip1Mode : BYTE{VIDEOMODE_NTSC};
}

tZtcKelEncoderType2Parms DefaultDemoEncoderRecord() {
  tZtcKelEncoderType2Parms r{};
  r.videoMode = 0;
  r.precision = 0;
  r.transformLevels = 5;
  r.chromaLumaMode = 3;
  r.codeBlockSize = 1;
  r.rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, 0x010000);
  r.progressionOrder = 4;
  r.codeStreamFormat = 1;
  r.stepSizes[0] = 1;
  // Three step sizes per transform level, from the highest level down: 4n-3, 4n-2, 4n-1.
  int index = 1;
  // Level 5 gives 17, 18, 19 and level 1 gives 1, 2, 3, filling entries 1 to 15; entries 16 to 18
  // stay zero. The index test keeps each group of three inside the 19 entries, which six levels
  // would fill exactly.
  for (int level = r.transformLevels; level >= 1 && index + 2 < 19; --level) {
    for (int k = 3; k >= 1; --k) r.stepSizes[index++] = static_cast<WORD>(4 * level - k);
  }
  for (int i = 0; i < 19; ++i) {
    r.yWeights[i] = static_cast<WORD>(320 + i);
    r.cbWeights[i] = static_cast<WORD>(608 + i);
    r.crWeights[i] = static_cast<WORD>(896 + i);
  }
  for (int i = 0; i < 6; ++i) r.reserved[i] = static_cast<BYTE>(0xE0 + i);
  // Runs in even steps from 8192 to 131072.
  for (int k = 0; k < 16; ++k) r.multiLayerRates[k] = 8192u * (k + 1);
  return r;
}

// Members are initialised in the order of their declaration, so recordA must be declared before
// recordB for this copy to be valid.
DemoSettings::DemoSettings() : recordA(DefaultDemoEncoderRecord()), recordB(recordA) {}

// A format out of range leaves both records' modes unchanged.
void DemoSettings::SetFormatVideoModes(int newFormat) {
  if (newFormat < 0 || newFormat >= kFormatCount) return;
  recordA.videoMode = FormatVideoModeA(newFormat);
  recordB.videoMode = FormatVideoModeB(newFormat);
}

void DemoSettings::Load() {
  CRegKey key;
  if (!OpenSettingsKey(key)) return;
  const tZtcKelEncoderType2Parms defaults = DefaultDemoEncoderRecord();
  GetSettingStr(key, "Input Path Name", inputPathName, "C:\\Blahblah.bin", kPathChars);
  GetSettingStr(key, "Input File Name", inputFileName, "blahblah.bin", kPathChars);
  GetSettingStr(key, "Kdu Path", kduPath, "C:\\kdu", kPathChars);
  GetSettingBin(key, "Encoder Parms A", &recordA, sizeof recordA, &defaults, sizeof defaults);
  GetSettingBin(key, "Encoder Parms B", &recordB, sizeof recordB, &defaults, sizeof defaults);
  mode = GetSettingInt(key, "Mode", 0);
  format = GetSettingInt(key, "Format", 0);
  cardOrder = GetSettingInt(key, "Card Order", 0) != 0;
  // Named because GetSettingBin takes the default by address.
  const double defaultBitRate = 20.0;
  GetSettingBin(key, "Bit Rate", &bitRate, sizeof bitRate, &defaultBitRate, sizeof defaultBitRate);
  targetRatio = static_cast<DWORD>(GetSettingInt(key, "Target Ratio", 6));
  useBitRate = GetSettingInt(key, "Use Bit Rate", 0) != 0;
  // Only the low 8 bits are kept: a stored 264 would become 8.
  pllHi = static_cast<BYTE>(GetSettingInt(key, "PLL HI", 0));
  pllHiDec = static_cast<BYTE>(GetSettingInt(key, "PLL HI Dec", 8));
  packetSize = GetSettingInt(key, "Packet Size", 16334);
  GetSettingStr(key, "PL Device Name", plDeviceName, "\\\\.\\plx1000", kPathChars);
  // Save writes the output names, but they are never read back, so after a load the output file
  // has to be chosen again.
  outputPathName.clear();
  outputFileName.clear();
}

void DemoSettings::Save() const {
  CRegKey key;
  if (!OpenSettingsKey(key)) return;
  // Stored as raw bytes, so the record's memory layout is also the registry format.
  SetSettingBin(key, "Encoder Parms A", &recordA, sizeof recordA);
  SetSettingBin(key, "Encoder Parms B", &recordB, sizeof recordB);
  // The temporary byte array lives until the call ends, so the pointer must not be kept beyond it.
  SetSettingStr(key, "Input Path Name", Text(inputPathName).constData());
  SetSettingStr(key, "Input File Name", Text(inputFileName).constData());
  SetSettingStr(key, "Output Path Name", Text(outputPathName).constData());
  SetSettingStr(key, "Output File Name", Text(outputFileName).constData());
  SetSettingStr(key, "Kdu Path", Text(kduPath).constData());
  SetSettingInt(key, "Mode", mode);
  SetSettingInt(key, "Format", format);
  SetSettingInt(key, "Card Order", cardOrder ? 1 : 0);
  SetSettingBin(key, "Bit Rate", &bitRate, sizeof bitRate);
  SetSettingInt(key, "Target Ratio", static_cast<int>(targetRatio));
  SetSettingInt(key, "Use Bit Rate", useBitRate ? 1 : 0);
  SetSettingInt(key, "PLL HI", pllHi);
  SetSettingInt(key, "PLL HI Dec", pllHiDec);
  SetSettingInt(key, "Packet Size", packetSize);
  SetSettingStr(key, "PL Device Name", Text(plDeviceName).constData());
}

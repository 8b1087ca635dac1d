#pragma once
// The demonstration's saved settings: the operation, the format, both encoder records, the file names and
// the rate and board values, with their registry form under HKCU\Software\Norwend\Hallovar\Settings.

#include <QString>

#include "Include/EncoderParms.h"
#include "Include/PictureKinds.h"

inline constexpr const char* kDemoSettingsKey = "Software\\Norwend\\Hallovar\\Settings";

// Operations (Mode).
inline constexpr int MODE_ENCODE_TO_FILE = 0;
inline constexpr int MODE_DECODE = 1;
inline constexpr int MODE_PASS_THROUGH = 2;
inline constexpr int MODE_ENCODE_TO_NET = 5;

// The Format choices are the picture kinds: "1080i SDI", "720p SDI", "NTSC", "PAL", "Deinterlaced NTSC",
// "Deinterlaced PAL".
inline constexpr int kFormatCount = kPictureKindCount;
const char* FormatName(int format);
inline bool IsHighDefinitionFormat(int format) {
  const tPictureKind* kind = PictureKindOfDemoFormat(format);
  return kind != nullptr && kind->twoSegment;
}
// Video modes of chip A (chroma) and chip B (luma) for a format 0 to 5.
BYTE FormatVideoModeA(int format);
BYTE FormatVideoModeB(int format);

// The built-in encoder record both chips start with.
tZtcKelEncoderType2Parms DefaultDemoEncoderRecord();

struct DemoSettings {
  DemoSettings();

  tZtcKelEncoderType2Parms recordA{};  // chip A (chip 0, chroma)
  tZtcKelEncoderType2Parms recordB{};  // chip B (chip 1, luma)
  QString inputPathName, inputFileName;
  QString outputPathName, outputFileName;
  QString kduPath, plDeviceName;
  int mode = MODE_ENCODE_TO_FILE;
  int format = 0;
  bool cardOrder = false;
  double bitRate = 20.0;
  DWORD targetRatio = 6;
  bool useBitRate = false;
  BYTE pllHi = 0;
  BYTE pllHiDec = 8;
  int packetSize = 16334;

  // Sets the video modes of the format into both records (formats 0 to 5; others change nothing).
  void SetFormatVideoModes(int newFormat);

  // Reads every value (a missing one is written back with its default); the output names start empty.
  // A key that cannot be opened leaves everything as it is.
  void Load();
  // Writes every value, the output names included.
  void Save() const;
};

/*
 * Maps a chip function to the path of its firmware file. Configuration probes the disk and settles
 * the encoder extension, which stays in encoderPath_ for later restarts to use.
 */
#include "Driver/FirmwareSelector.h"

#include "Driver/FirmwareFile.h"
#include "Driver/ModeWord.h"

namespace tressil {

const char16_t* const FirmwareSelector::kEncoderPath =
    u"\\SystemRoot\\system32\\nrw\\Virelda\\ESW\\encType2.vrd";
const char16_t* const FirmwareSelector::kDecoderPath =
    u"\\SystemRoot\\system32\\nrw\\Virelda\\ESW\\decType2.kel";

FirmwareSelector::FirmwareSelector() : encoderPath_(kEncoderPath) {}

void FirmwareSelector::SetEncoderExtension(const char16_t* extension) {
  // Exactly four characters are replaced, so an extension must have four, dot included; another
  // length would make the next call cut at the wrong place.
  encoderPath_.replace(encoderPath_.size() - 4, 4, extension);
}

void FirmwareSelector::ChooseEncoderExtension() {
  // The path is changed before each probe because the member itself is what gets tested.
  SetEncoderExtension(u".kel");
  if (FirmwareFile::Exists(encoderPath_)) return;
  SetEncoderExtension(u".vrd");
  if (FirmwareFile::Exists(encoderPath_)) return;
  SetEncoderExtension(u".kel");
}

bool FirmwareSelector::PathForConfiguration(ULONG function, std::u16string& path) {
  // This runs for decoder functions too, so configuring a decoder can also change the encoder
  // path.
  ChooseEncoderExtension();
  if (IsEncoderFunction(function)) {
    path = encoderPath_;
    return true;
  }
  if (IsDecoderFunction(function)) {
    path = kDecoderPath;
    return true;
  }
  return false;
}

// Does not probe again, so a restart gets the file that the last choice settled on.
bool FirmwareSelector::PathForRestart(ULONG function, std::u16string& path) const {
  switch (function) {
    case kFunctionEncodeRaw:
    case kFunctionCaptureNtsc:
    case kFunctionCapturePal:
    case kFunctionCapture1080:
    case kFunctionCapture720:
    case kFunctionCapture1080At25:
      path = encoderPath_;
      return true;
    case kFunctionDecodeSd:
    case kFunctionRenderNtsc:
    case kFunctionRenderPal:
      path = kDecoderPath;
      return true;
    default:
      return false;
  }
}

}  // namespace tressil

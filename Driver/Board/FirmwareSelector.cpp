#include "Driver/Board/FirmwareSelector.h"

#include "Driver/Board/FirmwareFile.h"
#include "Driver/Logic/ModeWord.h"

namespace tressil {

const char16_t* const FirmwareSelector::kEncoderPath =
    u"\\SystemRoot\\system32\\nrw\\Virelda\\ESW\\encType2.vrd";
const char16_t* const FirmwareSelector::kDecoderPath =
    u"\\SystemRoot\\system32\\nrw\\Virelda\\ESW\\decType2.kel";

FirmwareSelector::FirmwareSelector() : encoderPath_(kEncoderPath) {}

namespace {

std::u16string WithExtension(std::u16string path, const char16_t* extension) {
  return path.replace(path.size() - 4, 4, extension);
}

}  // namespace

std::u16string FirmwareSelector::EncoderPath() const {
  std::lock_guard guard(lock_);
  return encoderPath_;
}

void FirmwareSelector::ChooseEncoderExtension() {
  // The files are looked at outside the lock; only the choice replaces the path.
  const std::u16string raw = WithExtension(kEncoderPath, u".kel");
  const std::u16string combined = WithExtension(kEncoderPath, u".vrd");
  const std::u16string& chosen =
      FirmwareFile::Exists(raw) ? raw : (FirmwareFile::Exists(combined) ? combined : raw);
  std::lock_guard guard(lock_);
  encoderPath_ = chosen;
}

bool FirmwareSelector::PathForConfiguration(ULONG function, std::u16string& path) {
  ChooseEncoderExtension();
  if (IsEncoderFunction(function)) {
    path = EncoderPath();
    return true;
  }
  if (IsDecoderFunction(function)) {
    path = kDecoderPath;
    return true;
  }
  return false;
}

bool FirmwareSelector::PathForRestart(ULONG function, std::u16string& path) const {
  switch (function) {
    case kFunctionEncodeRaw:
    case kFunctionCaptureNtsc:
    case kFunctionCapturePal:
    case kFunctionCapture1080:
    case kFunctionCapture720:
    case kFunctionCapture1080At25:
      path = EncoderPath();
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

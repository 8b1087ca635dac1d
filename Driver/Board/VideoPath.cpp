#include "Driver/Board/VideoPath.h"

#include "Driver/Logic/ModeWord.h"
#include "Driver/Logic/VideoChipTables.h"

namespace tressil {

NTSTATUS VideoPath::Initialize(const RegisterWindow* window1, BoardControl* control) {
  if (window1 == nullptr || !window1->Usable() || control == nullptr) return STATUS_UNSUCCESSFUL;
  window_ = window1;
  control_ = control;
  i2c_.SetWindow(window1);
  {
    SpinLockGuard guard(i2c_.Lock());
    for (ULONG value = 0; value <= 14; ++value) {
      window_->Write32(kMultiplexer, value);
      if ((window_->Read32(kMultiplexer) & 0xF) != value) return STATUS_UNSUCCESSFUL;
    }
  }
  hdModule_ = true;
  for (ULONG offset : kHdPresence) hdModule_ = hdModule_ && (window_->Read32(offset) & 0xFF) != 0xFF;
  hdVariant_ = false;
  if (!hdModule_) {
    UCHAR id = 0;
    hdVariant_ = i2c_.Read(kI2cHdInput, 0x00, id) && id == kHdVariantId;
  }
  {
    SpinLockGuard guard(modeLock_);
    allocator_.SetHdCapable(hdModule_ || hdVariant_);
  }
  control_->PulseLowGroup();
  return STATUS_SUCCESS;
}

void VideoPath::WriteMultiplexer(LONG registerValue) {
  if (registerValue >= 0 && window_ != nullptr)
    window_->Write32(kMultiplexer, static_cast<ULONG>(registerValue));
}

LONG VideoPath::Claim(ULONG function) {
  SpinLockGuard guard(modeLock_);
  const tClaimResult result = allocator_.Claim(function);
  WriteMultiplexer(result.multiplexerRegister);
  return result.modeWord;
}

void VideoPath::Release(ULONG pinModeWord) {
  tReleaseResult result;
  {
    SpinLockGuard guard(modeLock_);
    result = allocator_.Release(pinModeWord);
    WriteMultiplexer(result.multiplexerRegister);
  }
  if (control_ == nullptr) return;
  if (result.pulseLines56) control_->PulseLines56();
  if (result.pulseLines46) control_->PulseLines46();
}

bool VideoPath::RenderHd() {
  SpinLockGuard guard(modeLock_);
  return allocator_.RenderHd();
}

ULONG VideoPath::BoardModeWord() {
  SpinLockGuard guard(modeLock_);
  return allocator_.BoardModeWord();
}

bool VideoPath::SetUpDecoder(bool pal) {
  const ULONG inputMode = parameters_.Get(kVideoInMode);
  if (!i2c_.Write(kI2cVideoDecoder, 0x00, VideoChipTables::DecoderProbeValue(pal))) {
    // No decoder at its address: the alternative decoder takes the same function, whatever it answers.
    i2c_.Run(kI2cAltVideoDecoder,
             VideoChipTables::AltDecoderSetup(VideoChipTables::AltDecoderSelection(inputMode)));
    return true;
  }
  const auto selection = VideoChipTables::DecoderSelection(pal, inputMode);
  if (!selection) return false;
  return i2c_.Run(kI2cVideoDecoder, VideoChipTables::DecoderSetup(*selection));
}

bool VideoPath::SetUpEncoder(bool pal) {
  UCHAR address = kI2cVideoEncoder;
  if (!i2c_.Write(address, 0x00, kEncoderProbeValue)) {
    address = kI2cAltVideoEncoder;
    if (!i2c_.Write(address, 0x00, kEncoderProbeValue)) return false;
  }
  const auto selection = VideoChipTables::EncoderSelection(parameters_.Get(kVideoOutMode));
  return i2c_.Run(address, VideoChipTables::EncoderSetup(pal, selection));
}

bool VideoPath::Configure(ULONG function) {
  switch (function) {
    case kFunctionIdle:
    case kFunctionEncodeRaw:
    case kFunctionDecodeSd:
    case kFunctionCapture1080At25:
    case kFunctionRenderTwoChip:
    case kFunctionDecode720:
      return true;
    case kFunctionCaptureNtsc:
    case kFunctionCapturePal:
    case kFunctionCapture1080:
    case kFunctionCapture720: {
      if (hdVariant_) {
        const bool common = i2c_.Run(kI2cHdInput, VideoChipTables::HdInputCommon());
        return i2c_.Run(kI2cHdInput, VideoChipTables::HdInputWindow(function)) && common;
      }
      if (function == kFunctionCapture1080 || function == kFunctionCapture720) return true;
      const bool pal = function == kFunctionCapturePal;
      if (SetUpDecoder(pal)) return true;
      if (control_ != nullptr) control_->PulseLines56();
      return SetUpDecoder(pal);
    }
    case kFunctionRenderNtsc:
    case kFunctionRenderPal: {
      if (hdVariant_) {
        const bool common = i2c_.Run(kI2cHdOutput, VideoChipTables::HdOutputCommon());
        return i2c_.Run(kI2cHdOutput, VideoChipTables::HdOutputAdditions(function)) && common;
      }
      const bool pal = function == kFunctionRenderPal;
      if (SetUpEncoder(pal)) return true;
      if (control_ != nullptr) control_->PulseLines56();
      return SetUpEncoder(pal);
    }
    case kFunctionRender1080:
    case kFunctionRender720:
    case kFunctionDecode1080: {
      if (!hdVariant_) return true;
      const bool common = i2c_.Run(kI2cHdOutput, VideoChipTables::HdOutputCommon());
      return i2c_.Run(kI2cHdOutput, VideoChipTables::HdOutputAdditions(function)) && common;
    }
    default:  // 3 and anything above 15
      return false;
  }
}

void VideoPath::ReadHdVariantStatus() {
  if (hdVariant_) i2c_.Run(kI2cHdOutput, VideoChipTables::HdOutputStopReads());
}

}  // namespace tressil

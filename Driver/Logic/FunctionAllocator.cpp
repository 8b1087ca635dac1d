#include "Driver/Logic/FunctionAllocator.h"

#include "Driver/Logic/ModeWord.h"

namespace tressil {

LONG FunctionAllocator::SetMultiplexer(ULONG multiplexer) {
  modeWord_ = SetMultiplexerOf(modeWord_, multiplexer);
  return MultiplexerRegisterValue(multiplexer);
}

tClaimResult FunctionAllocator::Claim(ULONG f) {
  const ULONG c0 = FunctionOfChip(modeWord_, 0);
  const ULONG c1 = FunctionOfChip(modeWord_, 1);
  const ULONG m = MultiplexerOf(modeWord_);
  tClaimResult result;
  bool granted = false;
  switch (f) {
    case kFunctionEncodeRaw:
    case kFunctionDecodeSd:
      if (c1 == 0) {
        modeWord_ = SetFunctionOfChip(modeWord_, 1, f);
        result.modeWord = static_cast<LONG>(MakeModeWord(kMultiplexerNone, 0, f));
        granted = true;
      } else if (c0 == 0) {
        modeWord_ = SetFunctionOfChip(modeWord_, 0, f);
        result.modeWord = static_cast<LONG>(MakeModeWord(kMultiplexerNone, f, 0));
        granted = true;
      }
      break;
    case kFunctionCaptureNtsc:
    case kFunctionCapturePal:
      if (c0 == 0 && (m & 3) != 0) {
        result.multiplexerRegister = SetMultiplexer(m & 3);
        modeWord_ = SetFunctionOfChip(modeWord_, 0, f);
        result.modeWord = static_cast<LONG>(MakeModeWord(m & 3, f, 0));
        granted = true;
      } else if (c1 == 0 && (m & 1) != 0) {
        result.multiplexerRegister = SetMultiplexer(1);
        modeWord_ = SetFunctionOfChip(modeWord_, 1, f);
        result.modeWord = static_cast<LONG>(MakeModeWord(1, 0, f));
        granted = true;
      }
      break;
    case kFunctionRenderNtsc:
    case kFunctionRenderPal:
      if (c1 == 0 && (m & 2) != 0) {
        result.multiplexerRegister = SetMultiplexer(2);
        modeWord_ = SetFunctionOfChip(modeWord_, 1, f);
        result.modeWord = static_cast<LONG>(MakeModeWord(2, 0, f));
        granted = true;
      }
      break;
    case kFunctionCapture1080:
    case kFunctionCapture720:
    case kFunctionCapture1080At25:
    case kFunctionRender1080:
    case kFunctionRender720:
    case kFunctionRenderTwoChip:
    case kFunctionDecode720:
    case kFunctionDecode1080:
      if (c0 == 0 && c1 == 0 && hdCapable_) {
        const bool capture = IsEncoderFunction(f);
        const ULONG mux = capture ? 4 : 8;
        result.multiplexerRegister = SetMultiplexer(mux);
        modeWord_ = SetFunctionOfChip(SetFunctionOfChip(modeWord_, 0, f), 1, f);
        result.modeWord = static_cast<LONG>(MakeModeWord(mux, f, f));
        granted = true;
      }
      break;
    default:
      break;
  }
  if (!granted) {
    // A refused claim changes nothing, the render-HD flag included.
    return tClaimResult{};
  }
  if (f == kFunctionRender1080 || f == kFunctionRender720 || f == kFunctionRenderTwoChip) {
    renderHd_ = true;
  } else if (f != kFunctionDecode720 && f != kFunctionDecode1080) {
    renderHd_ = false;
  }
  return result;
}

tReleaseResult FunctionAllocator::Release(ULONG pinModeWord) {
  const ULONG p0 = FunctionOfChip(pinModeWord, 0);
  const ULONG p1 = FunctionOfChip(pinModeWord, 1);
  tReleaseResult result;
  if (p0 != 0 && p1 != 0) {
    modeWord_ = kIdleBoardModeWord;
    renderHd_ = false;
  } else if (p0 != 0) {
    modeWord_ = SetFunctionOfChip(modeWord_, 0, 0);
    const ULONG c1 = FunctionOfChip(modeWord_, 1);
    if (c1 <= kFunctionDecodeSd) modeWord_ = SetMultiplexerOf(modeWord_, kMultiplexerNone);
    renderHd_ = false;
    result.pulseLines56 = p0 == kFunctionCaptureNtsc || p0 == kFunctionCapturePal;
  } else if (p1 != 0) {
    modeWord_ = SetFunctionOfChip(modeWord_, 1, 0);
    const ULONG c0 = FunctionOfChip(modeWord_, 0);
    if (c0 <= kFunctionDecodeSd) {
      modeWord_ = SetMultiplexerOf(modeWord_, kMultiplexerNone);
    } else if (c0 == kFunctionCaptureNtsc || c0 == kFunctionCapturePal) {
      result.multiplexerRegister = SetMultiplexer(3);
    }
    renderHd_ = false;
    result.pulseLines56 = p1 == kFunctionCaptureNtsc || p1 == kFunctionCapturePal;
    result.pulseLines46 = p1 == kFunctionRenderNtsc || p1 == kFunctionRenderPal;
  }
  return result;
}

}  // namespace tressil

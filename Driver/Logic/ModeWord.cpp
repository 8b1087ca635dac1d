#include "Driver/Logic/ModeWord.h"

#include "Include/PictureKinds.h"

namespace tressil {

// The picture kinds name their capture, render and decode functions by these codes.
constexpr bool KindFunctionsAre(eRangeKind kind, ULONG capture, ULONG render, ULONG decode) {
  const tPictureKind& row = PictureKindOf(kind);
  return row.captureFunction == capture && row.renderFunction == render && row.decodeFunction == decode;
}
static_assert(KindFunctionsAre(eRangeKind::NtscField, kFunctionCaptureNtsc, kFunctionRenderNtsc,
                               kFunctionDecodeSd));
static_assert(KindFunctionsAre(eRangeKind::NtscFrame, kFunctionCaptureNtsc, kFunctionRenderNtsc,
                               kFunctionDecodeSd));
static_assert(KindFunctionsAre(eRangeKind::PalField, kFunctionCapturePal, kFunctionRenderPal,
                               kFunctionDecodeSd));
static_assert(KindFunctionsAre(eRangeKind::PalFrame, kFunctionCapturePal, kFunctionRenderPal,
                               kFunctionDecodeSd));
static_assert(KindFunctionsAre(eRangeKind::Field1080i, kFunctionCapture1080, kFunctionRender1080,
                               kFunctionDecode1080));
static_assert(KindFunctionsAre(eRangeKind::Frame720p, kFunctionCapture720, kFunctionRender720,
                               kFunctionDecode720));

ULONG FunctionOfChip(ULONG modeWord, ULONG chip) {
  if (chip > 3) return 0;
  return (modeWord >> (8 + 4 * chip)) & 0xF;
}

bool ChipNamed(ULONG modeWord, ULONG chip) {
  return FunctionOfChip(modeWord, chip) != 0;
}

ULONG ChipCount(ULONG modeWord) {
  return (ChipNamed(modeWord, 0) ? 1 : 0) + (ChipNamed(modeWord, 1) ? 1 : 0);
}

ULONG SetFunctionOfChip(ULONG modeWord, ULONG chip, ULONG function) {
  if (chip > 3) return modeWord;
  const ULONG shift = 8 + 4 * chip;
  return (modeWord & ~(0xFu << shift)) | ((function & 0xF) << shift);
}

ULONG MakeModeWord(ULONG multiplexer, ULONG chip0Function, ULONG chip1Function) {
  return (multiplexer & 0xF) | (chip0Function & 0xF) << 8 | (chip1Function & 0xF) << 12;
}

ULONG MultiplexerOf(ULONG modeWord) {
  return modeWord & 0xF;
}

ULONG SetMultiplexerOf(ULONG modeWord, ULONG multiplexer) {
  return (modeWord & ~0xFu) | (multiplexer & 0xF);
}

bool IsEncoderFunction(ULONG function) {
  return function == kFunctionEncodeRaw ||
         (function >= kFunctionCaptureNtsc && function <= kFunctionCapture720) ||
         function == kFunctionCapture1080At25;
}

bool IsDecoderFunction(ULONG function) {
  return function == kFunctionDecodeSd ||
         (function >= kFunctionRenderNtsc && function <= kFunctionRender720) ||
         (function >= kFunctionRenderTwoChip && function <= kFunctionDecode1080);
}

ULONG ExpectedBootCode(ULONG function) {
  if (IsEncoderFunction(function)) return 0xFF82;
  if (IsDecoderFunction(function)) return 0xFFA2;
  return 0xFFFF;
}

LONG FifoPortFor(ULONG function, ULONG direction) {
  const bool toBoard = direction == kDirectionHostToBoard;
  const bool toHost = direction == kDirectionBoardToHost;
  switch (function) {
    case kFunctionEncodeRaw:
      return toBoard ? 0 : toHost ? 1 : -1;
    case kFunctionDecodeSd:
    case kFunctionDecode720:
    case kFunctionDecode1080:
      return toBoard ? 1 : toHost ? 0 : -1;
    case kFunctionCaptureNtsc:
    case kFunctionCapturePal:
    case kFunctionCapture1080:
    case kFunctionCapture720:
    case kFunctionCapture1080At25:
      return toHost ? 1 : -1;
    case kFunctionRenderNtsc:
    case kFunctionRenderPal:
    case kFunctionRender1080:
    case kFunctionRender720:
    case kFunctionRenderTwoChip:
      return toBoard ? 1 : -1;
    default:
      return -1;
  }
}

LONG MultiplexerRegisterValue(ULONG multiplexer) {
  switch (multiplexer) {
    case 1:
      return 0;
    case 2:
    case 3:
      return 1;
    case 4:
      return 8;
    case 8:
      return 9;
    default:
      return -1;
  }
}

}  // namespace tressil

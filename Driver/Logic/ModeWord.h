#pragma once
// The mode word and the function codes. A mode word says what each codec chip does and how the video
// multiplexer is set: bits 0-3 the multiplexer value, bits 8-11 the function of chip 0, bits 12-15 the
// function of chip 1 (bits 16-23 hold two further nibbles that the helpers can read and set; the driver
// leaves them 0).

#include "Platform/Base/WinTypes.h"

namespace tressil {

// Function codes: the nibble of a chip in a mode word.
enum eFunction : ULONG {
  kFunctionIdle = 0,
  kFunctionEncodeRaw = 1,         // encode raw frames on the codec filter (one chip)
  kFunctionDecodeSd = 2,          // decode standard definition on the codec filter (one chip)
  kFunctionNone = 3,              // no function: every claim and configuration of it fails
  kFunctionCaptureNtsc = 4,       // capture 720 x 244 / 720 x 480
  kFunctionCapturePal = 5,        // capture 720 x 288 / 720 x 576
  kFunctionCapture1080 = 6,       // capture 1920 x 540 (both chips)
  kFunctionCapture720 = 7,        // capture 1280 x 720 (both chips)
  kFunctionRenderNtsc = 8,        // render NTSC (chip 1)
  kFunctionRenderPal = 9,         // render PAL (chip 1)
  kFunctionRender1080 = 10,       // render 1920 x 540 (both chips)
  kFunctionRender720 = 11,        // render 1280 x 720 (both chips)
  kFunctionCapture1080At25 = 12,  // capture 1920 wide at 200000 x 100 ns per frame (both chips)
  kFunctionRenderTwoChip = 13,    // render with two chips (no pin asks for it)
  kFunctionDecode720 = 14,        // decode 1280 wide on the codec filter (both chips)
  kFunctionDecode1080 = 15,       // decode 1920 wide on the codec filter (both chips)
};

// The chips that exist on a board.
inline constexpr ULONG kChipCount = 2;

// Multiplexer value 15: no multiplexer setting (codec functions, idle board).
inline constexpr ULONG kMultiplexerNone = 15;
// The board's mode word before any claim: multiplexer 15, both chips idle.
inline constexpr ULONG kIdleBoardModeWord = 0x0000000F;

// Function nibble of chip 0..3 (bits 8-11, 12-15, 16-19, 20-23); 0 for any other chip number.
ULONG FunctionOfChip(ULONG modeWord, ULONG chip);
// Whether the mode word gives chip a function.
bool ChipNamed(ULONG modeWord, ULONG chip);
// Number of chips 0 and 1 that the mode word names (0, 1 or 2).
ULONG ChipCount(ULONG modeWord);
// The mode word with the nibble of chip 0..3 replaced by function; other chip numbers leave it unchanged.
ULONG SetFunctionOfChip(ULONG modeWord, ULONG chip, ULONG function);
// mux | chip0 << 8 | chip1 << 12.
ULONG MakeModeWord(ULONG multiplexer, ULONG chip0Function, ULONG chip1Function);
ULONG MultiplexerOf(ULONG modeWord);
ULONG SetMultiplexerOf(ULONG modeWord, ULONG multiplexer);

// Encoder firmware serves functions 1, 4-7 and 12; decoder firmware 2, 8-11 and 13-15.
bool IsEncoderFunction(ULONG function);
bool IsDecoderFunction(ULONG function);
// Boot-complete code expected from a chip serving function: 0xFF82 encoder, 0xFFA2 decoder, otherwise 0xFFFF.
ULONG ExpectedBootCode(ULONG function);
// Boot-complete code that either firmware may report.
inline constexpr ULONG kBootCodeAny = 0xFF10;

// Transfer directions.
inline constexpr ULONG kDirectionHostToBoard = 1;
inline constexpr ULONG kDirectionBoardToHost = 2;
// FIFO port of a transfer for a chip's function and direction; -1 when the function has none.
LONG FifoPortFor(ULONG function, ULONG direction);

// Value for the multiplexer register for a multiplexer value (1: 0, 2 or 3: 1, 4: 8, 8: 9); -1 when the value
// writes no register.
LONG MultiplexerRegisterValue(ULONG multiplexer);

}  // namespace tressil

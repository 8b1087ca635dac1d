#pragma once
// Grants and refuses claims of the codec chips for a function, and releases them, on the board's mode word.
// Pure bookkeeping: the caller (VideoPath) holds the mode lock around each call and carries out the register
// write and the board control pulses that the result asks for.

#include "Platform/Base/WinTypes.h"

namespace tressil {

// Status of a claim whose chips are busy (or whose function cannot be served).
inline constexpr LONG kClaimBusy = static_cast<LONG>(0xC000009A);

struct tClaimResult {
  LONG modeWord = kClaimBusy;     // the pin's mode word (>= 0), or kClaimBusy
  LONG multiplexerRegister = -1;  // value to write to the multiplexer register, or -1 for none
};

struct tReleaseResult {
  LONG multiplexerRegister = -1;  // value to write to the multiplexer register, or -1 for none
  bool pulseLines56 = false;      // after a capture release
  bool pulseLines46 = false;      // after a chip-1 render release
};

class FunctionAllocator {
 public:
  // hdCapable: the board carries the HD module or is the HD variant (the two-chip functions need it).
  void SetHdCapable(bool hdCapable) { hdCapable_ = hdCapable; }

  tClaimResult Claim(ULONG function);
  tReleaseResult Release(ULONG pinModeWord);

  ULONG BoardModeWord() const { return modeWord_; }
  bool RenderHd() const { return renderHd_; }

 private:
  // Sets the multiplexer value in the board's mode word and returns the register value it writes.
  LONG SetMultiplexer(ULONG multiplexer);

  ULONG modeWord_ = 0x0000000F;
  bool renderHd_ = false;
  bool hdCapable_ = false;
};

}  // namespace tressil

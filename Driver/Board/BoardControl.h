#pragma once
// The board control register at window 1 + 0x600. Every change is a read-modify-write of the low 16 bits
// under the object's own lock (the high 16 bits are written back as read); lines are pulsed low for 50 us
// with the lock held.

#include "Driver/Base/SpinLock.h"
#include "Driver/Board/RegisterWindow.h"

namespace tressil {

class BoardControl {
 public:
  static constexpr ULONG kRegister = 0x600;

  // Holds bit 12 while bit 11 is probed (set, read back, cleared again when it reads 1). No window:
  // 0xC0000001.
  NTSTATUS Initialize(const RegisterWindow* window1);
  // hold: bit 12 := 1, bits 13-15 := 0; release: bits 12-15 := 0.
  void SetHold(bool hold);
  void PulseLine8();     // at device start, before the chips are initialized
  void PulseLines46();   // after a chip-1 render is released
  void PulseLines56();   // after a capture is released, and before a video chip set-up is retried
  void PulseLowGroup();  // bits 2-7 and 9: at the video path's initialization

 private:
  // Under the lock: the bits of mask := 0, 50 us, := 1.
  void PulseLow(ULONG mask);
  // Without the lock: clear then set bits of the low half.
  void Modify(ULONG clear, ULONG set);

  const RegisterWindow* window_ = nullptr;
  SpinLock lock_;
};

}  // namespace tressil

#pragma once
// The HD module's control register (window 1 + 0x70C) and the mask of chips that have signalled its
// synchronization interrupt. Enable, Disable and Release run synchronized with the device's interrupt (or in
// the interrupt service routine), which also guards the mask.

#include "Driver/Board/RegisterWindow.h"

namespace tressil {

class HdModule {
 public:
  static constexpr ULONG kControl = 0x70C;

  // No window: 0xC0000001. Clears the mask and the variant flag.
  NTSTATUS Initialize(const RegisterWindow* window1);
  // The HD variant drives the register with whole values (0 and 3) instead of single bits.
  void SetVariant(bool variant) { variant_ = variant; }
  bool Variant() const { return variant_; }

  void Enable();
  void Disable();
  // Marks chip 0 or 1 as signalled; true when both have. Other chip numbers are ignored.
  bool MarkChipDone(ULONG chip);
  // Lets the module go on after both chips have signalled, and starts a new pairing.
  void Release();

  ULONG SignalledMask() const { return mask_; }

 private:
  void Modify(ULONG clear, ULONG set);

  const RegisterWindow* window_ = nullptr;
  ULONG mask_ = 0;
  bool variant_ = false;
};

}  // namespace tressil

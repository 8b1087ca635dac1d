#pragma once
// One mapped register window of the board (window 0: the bridge's local configuration registers, window 1:
// the board's local bus registers).

#include "Driver/Base/KernelApi.h"

namespace tressil {

struct RegisterWindow {
  PUCHAR base = nullptr;
  ULONG length = 0;
  bool mapped = false;

  bool Usable() const { return mapped && base != nullptr; }
  ULONG Read32(ULONG offset) const { return READ_REGISTER_ULONG(reinterpret_cast<PULONG>(base + offset)); }
  void Write32(ULONG offset, ULONG value) const {
    WRITE_REGISTER_ULONG(reinterpret_cast<PULONG>(base + offset), value);
  }
  UCHAR Read8(ULONG offset) const { return READ_REGISTER_UCHAR(base + offset); }
  void Write8(ULONG offset, UCHAR value) const { WRITE_REGISTER_UCHAR(base + offset, value); }
};

}  // namespace tressil

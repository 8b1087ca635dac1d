#include "Driver/Board/BoardControl.h"

namespace tressil {
namespace {

constexpr ULONG kBit(unsigned n) {
  return 1u << n;
}
constexpr ULONG kLowHalf = 0x0000FFFF;

}  // namespace

void BoardControl::Modify(ULONG clear, ULONG set) {
  const ULONG value = window_->Read32(kRegister);
  window_->Write32(kRegister, (value & ~(clear & kLowHalf)) | (set & kLowHalf));
}

NTSTATUS BoardControl::Initialize(const RegisterWindow* window1) {
  if (window1 == nullptr || !window1->Usable()) {
    window_ = nullptr;
    return STATUS_UNSUCCESSFUL;
  }
  window_ = window1;
  SetHold(true);
  {
    SpinLockGuard guard(lock_);
    Modify(0, kBit(11));
    if (window_->Read32(kRegister) & kBit(11)) Modify(kBit(11), 0);
  }
  SetHold(false);
  return STATUS_SUCCESS;
}

void BoardControl::SetHold(bool hold) {
  if (window_ == nullptr) return;
  SpinLockGuard guard(lock_);
  if (hold) {
    Modify(kBit(13) | kBit(14) | kBit(15), kBit(12));
  } else {
    Modify(kBit(12) | kBit(13) | kBit(14) | kBit(15), 0);
  }
}

void BoardControl::PulseLow(ULONG mask) {
  if (window_ == nullptr) return;
  SpinLockGuard guard(lock_);
  Modify(mask, 0);
  KeStallExecutionProcessor(50);
  Modify(0, mask);
}

void BoardControl::PulseLine8() {
  PulseLow(kBit(8));
}

void BoardControl::PulseLines46() {
  PulseLow(kBit(4) | kBit(6));
}

void BoardControl::PulseLines56() {
  PulseLow(kBit(5) | kBit(6));
}

void BoardControl::PulseLowGroup() {
  PulseLow(kBit(2) | kBit(3) | kBit(4) | kBit(5) | kBit(6) | kBit(7) | kBit(9));
}

}  // namespace tressil

#include "Driver/Board/HdModule.h"

#include "Driver/Logic/ModeWord.h"

namespace tressil {

NTSTATUS HdModule::Initialize(const RegisterWindow* window1) {
  mask_ = 0;
  variant_ = false;
  if (window1 == nullptr || !window1->Usable()) {
    window_ = nullptr;
    return STATUS_UNSUCCESSFUL;
  }
  window_ = window1;
  return STATUS_SUCCESS;
}

void HdModule::Modify(ULONG clear, ULONG set) {
  window_->Write32(kControl, (window_->Read32(kControl) & ~clear) | set);
}

void HdModule::Enable() {
  if (window_ != nullptr) {
    if (variant_) {
      window_->Write32(kControl, 0);
    } else {
      Modify(0x2, 0);
      Modify(0, 0x1);
    }
  }
  mask_ = 0;
}

void HdModule::Disable() {
  if (window_ != nullptr) {
    if (variant_) {
      window_->Write32(kControl, 0);
    } else {
      Modify(0x3, 0);
    }
  }
  mask_ = 0;
}

bool HdModule::MarkChipDone(ULONG chip) {
  if (chip >= kChipCount) return false;
  mask_ |= 1u << chip;
  return mask_ == 0x3;
}

void HdModule::Release() {
  if (window_ != nullptr) {
    if (variant_) {
      window_->Write32(kControl, 3);
    } else {
      Modify(0, 0x2);
    }
  }
  mask_ = 0;
}

}  // namespace tressil

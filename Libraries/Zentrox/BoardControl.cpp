/*
 * Gives callers one set of register and I2C calls whichever board type the filter belongs to. The
 * constructor queries at most one interface, chosen by the type, so at most one of the pointers is
 * set. Each call then goes to the pointer that is set, which makes the order of the tests
 * irrelevant, or returns E_NOINTERFACE.
 */
#include "Libraries/Zentrox/BoardControl.h"

namespace zentrox {

namespace {
template <class Interface>
void Query(IBaseFilter* filter, const IID& iid, CComPtr<Interface>& out) {
  Interface* raw = nullptr;
  // QueryInterface has already counted a reference for the caller; Attach takes it over without
  // adding another, so the smart pointer's single release balances it. On failure the output stays
  // empty.
  if (SUCCEEDED(filter->QueryInterface(iid, reinterpret_cast<void**>(&raw))) && raw) out.Attach(raw);
}
}  // namespace

BoardControl::BoardControl(eFilterType type, IBaseFilter* filter) : type_(type) {
  if (!filter) return;
  switch (type) {
    case FILTERTYPE_CAPTURE:
      Query(filter, IID_ICaptureBoardSettings, capture_);
      break;
    case FILTERTYPE_CODEC:
      Query(filter, IID_ICodecBoardSettings, codec_);
      break;
    case FILTERTYPE_RENDER:
      Query(filter, IID_IRenderBoardSettings, render_);
      break;
    default:
      break;
  }
}

HRESULT BoardControl::GetChipRegisters(tChipRegisterBlock* block) {
  if (capture_) return capture_->GetChipRegisters(block);
  if (codec_) return codec_->GetChipRegisters(block);
  if (render_) return render_->GetChipRegisters(block);
  return E_NOINTERFACE;
}

HRESULT BoardControl::SetChipRegisters(tChipRegisterBlock* block) {
  if (capture_) return capture_->SetChipRegisters(block);
  if (codec_) return codec_->SetChipRegisters(block);
  if (render_) return render_->SetChipRegisters(block);
  return E_NOINTERFACE;
}

// The codec interface has no I2C methods, so a codec object ends at E_NOINTERFACE even when its
// query succeeded.
HRESULT BoardControl::GetI2C(tI2CAccess* access) {
  if (capture_) return capture_->GetI2C(access);
  if (render_) return render_->GetI2C(access);
  return E_NOINTERFACE;
}

HRESULT BoardControl::SetI2C(tI2CAccess* access) {
  if (capture_) return capture_->SetI2C(access);
  if (render_) return render_->SetI2C(access);
  return E_NOINTERFACE;
}

}  // namespace zentrox

#pragma once
// The board control interface of one filter type, obtained from a board filter and held until this object
// goes: chip registers on all three types, I2C on capture and render.

#include "Include/BoardSettings.h"
#include "Libraries/Zentrox/Zentrox.h"

namespace zentrox {

class BoardControl {
 public:
  // Queries the filter for the interface of the type; nothing for a null filter, a failed query or a type
  // outside 0 to 2.
  BoardControl(eFilterType type, IBaseFilter* filter);

  eFilterType Type() const { return type_; }
  bool HasInterface() const { return capture_ || codec_ || render_; }
  // True when the type reaches the I2C bus and its interface was obtained.
  bool HasI2C() const { return capture_ || render_; }

  // E_NOINTERFACE without an interface.
  HRESULT GetChipRegisters(tChipRegisterBlock* block);
  HRESULT SetChipRegisters(tChipRegisterBlock* block);
  HRESULT GetI2C(tI2CAccess* access);
  HRESULT SetI2C(tI2CAccess* access);

 private:
  CComPtr<ICaptureBoardSettings> capture_;
  CComPtr<ICodecBoardSettings> codec_;
  CComPtr<IRenderBoardSettings> render_;
  eFilterType type_;
};

}  // namespace zentrox

#pragma once
// The board's video path: the mode word with the claims and releases of the codec chips for a function, the
// video multiplexer register (window 1 + 0x60C), the video chips on the I2C bus and their set-up per
// function, and the detection of the HD module and of the HD variant.
//
// Locks: the mode lock guards the board's mode word and the render-HD flag; the I2C lock (the controller's)
// guards every I2C access and the multiplexer test. They are never held together.

#include "Driver/Base/SpinLock.h"
#include "Driver/Board/BoardControl.h"
#include "Driver/Board/I2cController.h"
#include "Driver/Board/RegisterWindow.h"
#include "Driver/Logic/DriverParameters.h"
#include "Driver/Logic/FunctionAllocator.h"

namespace tressil {

class VideoPath {
 public:
  static constexpr ULONG kMultiplexer = 0x60C;
  static constexpr ULONG kHdPresence[3] = {0x700, 0x704, 0x708};

  // parameters: the driver's "Parameters" values ("VideoInMode", "VideoOutMode").
  explicit VideoPath(const DriverParameters& parameters) : parameters_(parameters) {}

  // Tests the multiplexer register, detects the HD module or the HD variant and pulses the video lines.
  // Missing window or board control, or a multiplexer that does not read back: 0xC0000001.
  NTSTATUS Initialize(const RegisterWindow* window1, BoardControl* control);

  // The pin's mode word (>= 0), or 0xC000009A when the chips are busy.
  LONG Claim(ULONG function);
  void Release(ULONG pinModeWord);
  // Programs the video chips for the function; false when a video chip does not acknowledge (after at most
  // one retry) or the function has no video path.
  bool Configure(ULONG function);
  // The reads of the HD variant's output device when the chips are halted.
  void ReadHdVariantStatus();

  bool I2cWrite(UCHAR address, UCHAR reg, UCHAR value) { return i2c_.Write(address, reg, value); }
  bool I2cRead(UCHAR address, UCHAR reg, UCHAR& value) { return i2c_.Read(address, reg, value); }

  bool HdModulePresent() const { return hdModule_; }
  bool HdVariant() const { return hdVariant_; }
  bool RenderHd();
  ULONG BoardModeWord();

 private:
  void WriteMultiplexer(LONG registerValue);
  bool SetUpDecoder(bool pal);
  bool SetUpEncoder(bool pal);

  const DriverParameters& parameters_;
  SpinLock modeLock_;
  FunctionAllocator allocator_;
  I2cController i2c_;
  const RegisterWindow* window_ = nullptr;
  BoardControl* control_ = nullptr;
  bool hdModule_ = false;
  bool hdVariant_ = false;
};

}  // namespace tressil

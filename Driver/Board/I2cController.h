#pragma once
// The board's I2C controller at window 1 + 0x200: one register write or read per call, each access (address,
// register number, data) under the controller's lock so that two accesses never interleave. Sequences of
// writes take and release the lock per write.

#include "Driver/Base/SpinLock.h"
#include "Driver/Board/RegisterWindow.h"
#include "Driver/Logic/VideoChipTables.h"

namespace tressil {

class I2cController {
 public:
  static constexpr ULONG kRegisterNumber = 0x200;
  static constexpr ULONG kData = 0x204;
  static constexpr ULONG kStatus = 0x208;
  static constexpr ULONG kDeviceAddress = 0x20C;
  static constexpr ULONG kStatusIdle = 0;
  static constexpr ULONG kStatusReady = 2;
  static constexpr int kPolls = 50;  // per wait
  static constexpr ULONG kPollStallUs = 50;

  void SetWindow(const RegisterWindow* window1) { window_ = window1; }

  // address in the 8-bit write form; true when every step of the access succeeded.
  bool Write(UCHAR address, UCHAR reg, UCHAR value);
  bool Read(UCHAR address, UCHAR reg, UCHAR& value);
  // Sends the steps in order, continuing after a failed write; true when every write succeeded (reads do not
  // count).
  bool Run(UCHAR address, const I2cSequence& sequence);

  // The lock also guards the multiplexer test at the video path's initialization.
  SpinLock& Lock() { return lock_; }

 private:
  bool WaitFor(ULONG status);

  const RegisterWindow* window_ = nullptr;
  SpinLock lock_;
};

}  // namespace tressil

#include "Driver/Board/I2cController.h"

#include "Driver/Base/PollTimer.h"

namespace tressil {

bool I2cController::WaitFor(ULONG status) {
  PollTimer timer(kPolls, kPollStallUs);
  for (;;) {
    if ((window_->Read32(kStatus) & 0xFF) == status) return true;
    if (!timer.Wait()) return false;
  }
}

bool I2cController::Write(UCHAR address, UCHAR reg, UCHAR value) {
  if (window_ == nullptr || !WaitFor(kStatusIdle)) return false;
  SpinLockGuard guard(lock_);
  window_->Write32(kDeviceAddress, address);
  if (!WaitFor(kStatusReady)) return false;
  window_->Write32(kRegisterNumber, reg);
  if (!WaitFor(kStatusReady)) return false;
  window_->Write32(kData, value);
  return WaitFor(kStatusIdle);
}

bool I2cController::Read(UCHAR address, UCHAR reg, UCHAR& value) {
  if (window_ == nullptr || !WaitFor(kStatusIdle)) return false;
  SpinLockGuard guard(lock_);
  window_->Write32(kDeviceAddress, address);
  if (!WaitFor(kStatusReady)) return false;
  window_->Write32(kRegisterNumber, reg);
  if (!WaitFor(kStatusReady)) return false;
  window_->Write32(kDeviceAddress, static_cast<ULONG>(address) + 1);
  if (!WaitFor(kStatusReady)) return false;
  value = static_cast<UCHAR>(window_->Read32(kData) & 0xFF);
  return WaitFor(kStatusIdle);
}

bool I2cController::Run(UCHAR address, const I2cSequence& sequence) {
  bool ok = true;
  for (const tI2cStep& step : sequence) {
    if (step.read) {
      UCHAR ignored = 0;
      Read(address, step.reg, ignored);
    } else {
      ok = Write(address, step.reg, step.value) && ok;
    }
  }
  return ok;
}

}  // namespace tressil

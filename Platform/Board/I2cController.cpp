/*
 * Turns single host register accesses into complete device reads and writes by stepping phase_. An
 * address write picks the device and, in the read form, performs the read at once; a register
 * write followed by a data write performs a write. The mutex is held across the device calls,
 * which take the device's own lock inside it, so log_ keeps bus order.
 */
#include "Platform/Board/I2cController.h"

namespace board {

void I2cController::AddDevice(std::unique_ptr<I2cDevice> device) {
  devices_.push_back(std::move(device));
}

I2cDevice* I2cController::Device(std::uint8_t address) const {
  for (const auto& device : devices_) {
    if (device->Address() == address) return device.get();
  }
  return nullptr;
}

I2cDevice* I2cController::Acknowledging(std::uint8_t address) const {
  // Bit 0 is the read flag, so 0x73 finds the device at 0x72.
  I2cDevice* device = Device(address & 0xFE);
  return device && device->Acknowledges() ? device : nullptr;
}

std::vector<I2cAccess> I2cController::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::uint32_t I2cController::Read(std::uint32_t offset) {
  std::lock_guard lock(mutex_);
  switch (offset) {
    case kRegisterNumber:
      return register_;
    case kDeviceAddress:
      return address_;
    case kStatus:
      return phase_ == Phase::None ? kStatusIdle : kStatusReady;
    case kData:
      // Fetching the data ends a read; in other phases it returns the latch and leaves the phase
      // alone.
      if (phase_ == Phase::ReadDone) phase_ = Phase::None;
      return data_;
    default:
      return 0;
  }
}

void I2cController::Write(std::uint32_t offset, std::uint32_t value) {
  const auto byte = static_cast<std::uint8_t>(value);
  std::lock_guard lock(mutex_);
  switch (offset) {
    case kDeviceAddress: {
      address_ = byte;
      I2cDevice* device = Acknowledging(byte);
      const bool readForm = (byte & 1) != 0;
      if (!device) {
        phase_ = Phase::None;  // no acknowledge: the status stays idle
        device_ = nullptr;
      } else if (!readForm) {
        device_ = device;
        phase_ = Phase::Addressed;
      } else {
        // A read addresses the register set by the write phase before it, or else the last one used.
        device_ = device;
        data_ = device->Read(register_);
        log_.push_back({device->Address(), register_, data_, true});
        phase_ = Phase::ReadDone;
      }
      break;
    }
    case kRegisterNumber:
      register_ = byte;
      if (phase_ == Phase::Addressed) phase_ = Phase::RegisterSet;
      break;
    case kData:
      data_ = byte;
      // Data written before both address and register are set is only latched: no device sees it
      // and the phase stays.
      if (phase_ == Phase::RegisterSet && device_) {
        device_->Write(register_, byte);
        log_.push_back({device_->Address(), register_, byte, false});
        phase_ = Phase::None;
      }
      break;
    default:
      break;
  }
}

}  // namespace board

/*
 * Models a video chip's register file behind one mutex, so bus accesses and the tests' peeks can
 * come from different threads. Read and Write touch a register and append to the log under the
 * same lock, which keeps log order equal to access order.
 */
#include "Platform/Board/I2cDevice.h"

#include <utility>

#include "Platform/Base/Locked.h"

namespace board {

I2cDevice::I2cDevice(std::uint8_t address, std::string name) : address_(address), name_(std::move(name)) {}

bool I2cDevice::Acknowledges() const {
  return ztc::LockedRead(mutex_, acknowledges_);
}

void I2cDevice::SetAcknowledges(bool acknowledges) {
  ztc::LockedWrite(mutex_, acknowledges_, acknowledges);
}

// Works whatever acknowledges_ says; a silent device is kept quiet only if the caller asks
// Acknowledges() first.
std::uint8_t I2cDevice::Read(std::uint8_t reg) {
  std::lock_guard lock(mutex_);
  const std::uint8_t value = registers_[reg];
  log_.push_back({address_, reg, value, true});
  return value;
}

void I2cDevice::Write(std::uint8_t reg, std::uint8_t value) {
  std::lock_guard lock(mutex_);
  registers_[reg] = value;
  log_.push_back({address_, reg, value, false});
}

std::uint8_t I2cDevice::Peek(std::uint8_t reg) const {
  return ztc::LockedRead(mutex_, registers_[reg]);
}

void I2cDevice::Poke(std::uint8_t reg, std::uint8_t value) {
  ztc::LockedWrite(mutex_, registers_[reg], value);
}

std::vector<I2cAccess> I2cDevice::Log() const {
  return ztc::LockedRead(mutex_, log_);
}

void I2cDevice::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

}  // namespace board

/*
 * Keeps the register file, acknowledge flag and access log of one device behind a single mutex, so
 * host accesses and test calls can come from different threads.
 */
#include "Platform/Board/I2cDevice.h"

#include <utility>

namespace board {

I2cDevice::I2cDevice(std::uint8_t address, std::string name) : address_(address), name_(std::move(name)) {}

bool I2cDevice::Acknowledges() const {
  std::lock_guard lock(mutex_);
  return acknowledges_;
}

void I2cDevice::SetAcknowledges(bool acknowledges) {
  std::lock_guard lock(mutex_);
  acknowledges_ = acknowledges;
}

// Leaves acknowledges_ unchecked: the caller asks Acknowledges() first. A byte index cannot leave
// the 256 entries.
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
  std::lock_guard lock(mutex_);
  return registers_[reg];
}

void I2cDevice::Poke(std::uint8_t reg, std::uint8_t value) {
  std::lock_guard lock(mutex_);
  registers_[reg] = value;
}

// Returns a copy, so the caller can walk it while further accesses are logged.
std::vector<I2cAccess> I2cDevice::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void I2cDevice::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

}  // namespace board

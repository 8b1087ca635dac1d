#pragma once
// The board's I2C controller at BAR1 0x200-0x20C: one register access at a time, stepped by the host.
//   idle(0) --address (write form), device acknowledges--> ready(2) --register--> ready(2)
//     --data written--> the write goes out, idle(0)
//     --address + 1, device acknowledges--> the read is done, data loaded, ready(2) --data read--> idle(0)
// A device that does not acknowledge leaves the status idle, so the host's wait for ready runs out and its
// next access starts from idle.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Board/I2cDevice.h"

namespace board {

class I2cController {
 public:
  static constexpr std::uint32_t kRegisterNumber = 0x200;
  static constexpr std::uint32_t kData = 0x204;
  static constexpr std::uint32_t kStatus = 0x208;
  static constexpr std::uint32_t kDeviceAddress = 0x20C;
  static constexpr std::uint32_t kStatusIdle = 0;
  static constexpr std::uint32_t kStatusReady = 2;

  void AddDevice(std::unique_ptr<I2cDevice> device);
  I2cDevice* Device(std::uint8_t address) const;  // nullptr when none is fitted
  std::vector<I2cAccess> Log() const;             // every device's accesses, in bus order

  std::uint32_t Read(std::uint32_t offset);
  void Write(std::uint32_t offset, std::uint32_t value);

 private:
  enum class Phase { None, Addressed, RegisterSet, ReadDone };

  I2cDevice* Acknowledging(std::uint8_t address) const;

  std::vector<std::unique_ptr<I2cDevice>> devices_;  // fixed after construction of the board
  mutable std::mutex mutex_;                         // guards the state below
  Phase phase_ = Phase::None;
  I2cDevice* device_ = nullptr;
  std::uint8_t address_ = 0;
  std::uint8_t register_ = 0;
  std::uint8_t data_ = 0;
  std::vector<I2cAccess> log_;
};

}  // namespace board

#pragma once
// A video chip on the board's I2C bus as the controller sees it: it acknowledges its address (unless it is
// silent), keeps a file of 256 byte registers and logs every access for the tests.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace board {

struct I2cAccess {
  std::uint8_t device = 0;  // address in the 8-bit write form
  std::uint8_t reg = 0;
  std::uint8_t value = 0;
  bool read = false;
  bool operator==(const I2cAccess&) const = default;
};

class I2cDevice {
 public:
  I2cDevice(std::uint8_t address, std::string name);

  std::uint8_t Address() const { return address_; }
  const std::string& Name() const { return name_; }

  bool Acknowledges() const;
  void SetAcknowledges(bool acknowledges);

  std::uint8_t Read(std::uint8_t reg);
  void Write(std::uint8_t reg, std::uint8_t value);

  // Register contents without an access being logged (tests, reset values).
  std::uint8_t Peek(std::uint8_t reg) const;
  void Poke(std::uint8_t reg, std::uint8_t value);
  std::vector<I2cAccess> Log() const;
  void ClearLog();

 private:
  const std::uint8_t address_;
  const std::string name_;
  mutable std::mutex mutex_;  // guards everything below
  bool acknowledges_ = true;
  std::array<std::uint8_t, 256> registers_{};
  std::vector<I2cAccess> log_;
};

}  // namespace board

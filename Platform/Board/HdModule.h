#pragma once
// The HD module (SDI video) that sits on some boards: three presence registers that read its identity
// (0xFF when the module is absent) and a control register. While enabled (control bit 0) it sends a sync
// interrupt to each chip for every frame the chip puts out; bit 1 releases the sync latch once the host has
// seen both chips. Without the module the control register is a plain latch that switches nothing.

#include <cstdint>
#include <mutex>

namespace board {

class HdModule {
 public:
  static constexpr std::uint32_t kPresence[3] = {0x700, 0x704, 0x708};
  static constexpr std::uint32_t kControl = 0x70C;
  static constexpr std::uint32_t kEnable = 1u << 0;
  static constexpr std::uint32_t kRelease = 1u << 1;

  explicit HdModule(bool fitted) : fitted_(fitted) {}

  bool Fitted() const { return fitted_; }
  std::uint32_t Read(std::uint32_t offset) const;
  void Write(std::uint32_t offset, std::uint32_t value);
  bool Enabled() const;  // fitted and enabled: output frames raise the chips' sync interrupt

 private:
  const bool fitted_;
  mutable std::mutex mutex_;  // guards control_
  std::uint32_t control_ = 0;
};

}  // namespace board

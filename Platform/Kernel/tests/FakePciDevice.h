#pragma once
// A small simulated PCI device for the kernel and streaming tests: two register windows and an interrupt
// line.
//
// Window 0 (0x100 bytes): 0x00 pending interrupt count (read); 0x04 raise: writing n adds n pending requests
// and asserts the line; 0x08 acknowledge: writing clears one request and drops the line at 0; 0x10 bus
// address and 0x14 length of a DMA write; 0x18 command: writing 1 fills the host range with the byte in 0x1C
// through the bus memory, then raises one request. Window 1 (0x800 bytes): plain read-back memory. A test
// tells of a register change with TellChange.

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "Platform/Hardware/DeviceModel.h"

namespace ztc::testing {

class FakePciDevice final : public hw::IPciDevice {
 public:
  std::size_t WindowCount() const override { return 2; }
  std::uint32_t WindowSize(std::size_t window) const override { return window == 0 ? 0x100 : 0x800; }
  std::uint32_t ReadRegister(std::size_t window, std::uint32_t offset, unsigned width) override;
  void WriteRegister(std::size_t window, std::uint32_t offset, std::uint32_t value, unsigned width) override;
  void Attach(hw::IBusMemory* memory, hw::IInterruptLine* line) override;
  void Detach() override;
  void WatchRegisters(hw::IRegisterChanges* changes) override;

  // Tells the kernel that the registers changed, as a device does when data arrives.
  void TellChange();
  // Adds requests and asserts the line, as a device event would.
  void Raise(std::uint32_t count);
  bool Attached() const;
  bool LastDmaSucceeded() const { return lastDmaOk_.load(); }
  std::uint32_t Pending() const;

 private:
  mutable std::mutex
      mutex_;  // guards every member below; held while the line is set, so levels keep their order
  std::array<std::uint8_t, 0x100> bridge_{};
  std::array<std::uint8_t, 0x800> board_{};
  std::uint32_t pending_ = 0;
  hw::IBusMemory* memory_ = nullptr;
  hw::IInterruptLine* line_ = nullptr;
  hw::IRegisterChanges* changes_ = nullptr;
  std::atomic<bool> lastDmaOk_{false};
};

}  // namespace ztc::testing

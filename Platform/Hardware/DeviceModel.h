#pragma once
// The seam between the kernel stand-in and a simulated PCI device, as between a bus and a device model:
// the kernel maps the device's memory windows and forwards register accesses to it; the device reaches host
// memory as a bus master through IBusMemory and signals its interrupt line through IInterruptLine.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hw {

// Host memory as a bus master sees it: bus addresses that the kernel's bus-address map hands out.
class IBusMemory {
 public:
  virtual ~IBusMemory() = default;
  // Copy between host memory at a bus address and a device buffer; false when the range is not mapped.
  virtual bool ReadHost(std::uint64_t busAddress, void* destination, std::size_t length) = 0;
  virtual bool WriteHost(std::uint64_t busAddress, const void* source, std::size_t length) = 0;
};

// The device's interrupt line (level-sensitive).
class IInterruptLine {
 public:
  virtual ~IInterruptLine() = default;
  virtual void SetAsserted(bool asserted) = 0;
};

// Told by a device when its registers changed on their own (words arrived in a FIFO, a status moved on), so
// that a thread that polls them can look again at once instead of at its next poll.
class IRegisterChanges {
 public:
  virtual ~IRegisterChanges() = default;
  virtual void Changed() = 0;
};

// One PCI function: its memory windows (BARs) and its interrupt line.
class IPciDevice {
 public:
  virtual ~IPciDevice() = default;
  virtual std::size_t WindowCount() const = 0;
  virtual std::uint32_t WindowSize(std::size_t window) const = 0;
  // width is 1, 2 or 4 bytes; offset is relative to the window's start.
  virtual std::uint32_t ReadRegister(std::size_t window, std::uint32_t offset, unsigned width) = 0;
  virtual void WriteRegister(std::size_t window, std::uint32_t offset, std::uint32_t value,
                             unsigned width) = 0;
  // Called when the kernel starts the device with its resources, and before the device object goes away.
  virtual void Attach(IBusMemory* memory, IInterruptLine* line) = 0;
  virtual void Detach() = 0;
  // Optional: where the device tells of its own register changes, given when the kernel enters the device's
  // windows; nullptr (before they go) ends the telling, and no call is in progress once it returns.
  virtual void WatchRegisters(IRegisterChanges* changes) { (void)changes; }
};

}  // namespace hw

/*
 * Models the device's registers as two byte arrays plus a count of pending interrupts. A write
 * first stores its bytes and then, in window 0, may change the count, from which the interrupt
 * line's level is set. One mutex orders register access, attachment and change notices.
 */
#include "Platform/Kernel/tests/FakePciDevice.h"

#include <cstring>

namespace ztc::testing {

std::uint32_t FakePciDevice::ReadRegister(std::size_t window, std::uint32_t offset, unsigned width) {
  std::lock_guard lock(mutex_);
  // The count lives outside the byte array, so bytes written to offset 0 are never read back here.
  if (window == 0 && offset == 0) return pending_;
  std::uint8_t* bytes = window == 0 ? bridge_.data() : board_.data();
  const std::size_t size = window == 0 ? bridge_.size() : board_.size();
  // An access must fit whole: in window 0, offset 0xFE with width 4 ends at 0x102, past 0x100, and
  // reads as all ones.
  if (offset + width > size) return 0xFFFFFFFF;
  std::uint32_t value = 0;
  std::memcpy(&value, bytes + offset, width);
  return value;
}

void FakePciDevice::WriteRegister(std::size_t window, std::uint32_t offset, std::uint32_t value,
                                  unsigned width) {
  // The line is set under the device lock: set after it, a lowering could overtake a later raising and lose
  // the interrupt. The line only takes its own lock, which the interrupt thread never holds while servicing.
  std::lock_guard lock(mutex_);
  std::uint8_t* bytes = window == 0 ? bridge_.data() : board_.data();
  const std::size_t size = window == 0 ? bridge_.size() : board_.size();
  if (offset + width > size) return;
  std::memcpy(bytes + offset, &value, width);
  if (window != 0) return;
  if (offset == 0x04) {
    pending_ += value;
  } else if (offset == 0x08) {
    // An acknowledgement with nothing pending is ignored; the unsigned count would otherwise wrap.
    if (pending_ > 0) --pending_;
  } else if (offset == 0x18 && value == 1 && memory_ != nullptr) {
    // Address, length and fill byte come from earlier writes, so they must be set before the
    // command.
    std::uint32_t bus = 0;
    std::uint32_t length = 0;
    std::memcpy(&bus, bytes + 0x10, 4);
    std::memcpy(&length, bytes + 0x14, 4);
    std::vector<std::uint8_t> fill(length, bytes[0x1C]);
    lastDmaOk_ = memory_->WriteHost(bus, fill.data(), fill.size());
    // The request is raised even when the transfer failed; only lastDmaOk_ tells the difference.
    ++pending_;
  } else {
    return;
  }
  // The line follows the count: with two pending, the first acknowledgement leaves it asserted and
  // the second drops it.
  if (line_ != nullptr) line_->SetAsserted(pending_ > 0);
}

void FakePciDevice::Attach(hw::IBusMemory* memory, hw::IInterruptLine* line) {
  std::lock_guard lock(mutex_);
  memory_ = memory;
  line_ = line;
}

void FakePciDevice::Detach() {
  std::lock_guard lock(mutex_);
  memory_ = nullptr;
  line_ = nullptr;
}

void FakePciDevice::WatchRegisters(hw::IRegisterChanges* changes) {
  std::lock_guard lock(mutex_);
  changes_ = changes;
}

void FakePciDevice::TellChange() {
  std::lock_guard lock(mutex_);
  // Called with mutex_ held, so the receiver must not access this device's registers from Changed.
  if (changes_ != nullptr) changes_->Changed();
}

void FakePciDevice::Raise(std::uint32_t count) {
  WriteRegister(0, 0x04, count, 4);
}

bool FakePciDevice::Attached() const {
  std::lock_guard lock(mutex_);
  return line_ != nullptr;
}

std::uint32_t FakePciDevice::Pending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

}  // namespace ztc::testing

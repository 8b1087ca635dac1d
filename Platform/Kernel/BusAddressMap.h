#pragma once
// The bus-address map: 32-bit bus addresses that stand for ranges of process memory, as a bus master sees
// host memory. Common buffers and the frame buffers of the streaming layer are entered here; the simulated
// devices reach them through hw::IBusMemory. Removing a range waits for accesses in flight to it.

#include <cstdint>
#include <map>
#include <shared_mutex>

#include "Platform/Hardware/DeviceModel.h"
#include "Platform/Kernel/KernelTypes.h"

namespace ztc::kernel {

class BusAddressMap final : public hw::IBusMemory {
 public:
  static BusAddressMap& Instance();

  // Enters [memory, memory + length) and returns its bus address: page-aligned bus ranges keep the page
  // offset of memory, so bus address and memory share their low 12 bits. 0 when the 32-bit space is full.
  std::uint64_t Map(void* memory, std::size_t length);
  // Removes the range entered at busAddress (the value Map returned).
  void Unmap(std::uint64_t busAddress);
  // The process address of a bus address, or null when no range holds [busAddress, busAddress + length).
  void* Translate(std::uint64_t busAddress, std::size_t length) const;

  bool ReadHost(std::uint64_t busAddress, void* destination, std::size_t length) override;
  bool WriteHost(std::uint64_t busAddress, const void* source, std::size_t length) override;

 private:
  struct Range {
    std::uint64_t pageBase;  // bus address of the first page
    std::uint64_t pages;
    std::uint64_t busAddress;  // what Map returned
    std::size_t length;
    unsigned char* memory;
  };
  const Range* Find(std::uint64_t busAddress, std::size_t length) const;  // caller holds mutex_

  mutable std::shared_mutex mutex_;        // guards ranges_ and next_; held shared during a copy
  std::map<std::uint64_t, Range> ranges_;  // by pageBase
  std::uint64_t next_ = 0x10000000;        // next free page base (bus addresses below stay unused)
};

}  // namespace ztc::kernel

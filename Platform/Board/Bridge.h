#pragma once
// The PCI bridge's local configuration registers (BAR0): byte order, local address space, the interrupt
// control/status register and the two DMA channels. Registers the board does not act on are stored.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "Platform/Board/DmaChannel.h"
#include "Platform/Board/DmaLocalBus.h"
#include "Platform/Hardware/DeviceModel.h"

namespace board {

class Bridge {
 public:
  static constexpr std::uint32_t kWindowSize = 0x100;
  static constexpr std::uint32_t kBigEnd = 0x0C;
  static constexpr std::uint32_t kIntCsr = 0x68;
  static constexpr std::uint32_t kDmaMode[2] = {0x80, 0x94};
  static constexpr std::uint32_t kDmaSize[2] = {0x8C, 0xA0};
  static constexpr std::uint32_t kDmaDescriptor[2] = {0x90, 0xA4};
  static constexpr std::uint32_t kDmaCsr = 0xA8;  // byte 0 channel 0, byte 1 channel 1

  // INTCSR bits.
  static constexpr std::uint32_t kPciInterruptEnable = 1u << 8;
  static constexpr std::uint32_t kLocalInterruptEnable = 1u << 11;
  static constexpr std::uint32_t kLocalInterruptActive = 1u << 15;
  static constexpr std::uint32_t kDmaInterruptEnable[2] = {1u << 18, 1u << 19};
  static constexpr std::uint32_t kDmaInterruptActive[2] = {1u << 21, 1u << 22};
  // BIGEND bits that put a channel's data in big-endian order.
  static constexpr std::uint32_t kBigEndDma[2] = {1u << 7, 1u << 6};

  // localInterrupt reads the local interrupt input (the chips); interruptChanged is called when the PCI
  // interrupt may have changed, never with a bridge lock held.
  Bridge(IDmaLocalBus& localBus, std::function<bool()> localInterrupt,
         std::function<void()> interruptChanged);

  // Aligned 32-bit register access; byteMask selects the bytes a narrow write touches.
  std::uint32_t ReadDword(std::uint32_t offset);
  void WriteDword(std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask);

  bool InterruptAsserted();  // the PCI INTA level
  void AttachBusMemory(hw::IBusMemory* memory);
  DmaChannel& Channel(int index) { return *channels_[index]; }

 private:
  std::uint32_t IntCsr();

  const std::function<bool()> localInterrupt_;
  std::array<std::unique_ptr<DmaChannel>, 2> channels_;
  std::mutex mutex_;  // guards the stored registers
  std::array<std::uint32_t, kWindowSize / 4> registers_{};
};

}  // namespace board

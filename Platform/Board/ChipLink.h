#pragma once
// What the board's local bus needs of one codec chip: its host interface registers, the DMA side of its two
// port slots, its interrupt output, the HD module's sync input and its pixel interface. The board decodes
// BAR1 and forwards the chip's block to it; the bridge's DMA channels move words through the slot that the
// routing register selects.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Board/BoardConfig.h"
#include "Platform/Board/Chip/VideoTypes.h"

namespace board {

class IChipLink {
 public:
  virtual ~IChipLink() = default;

  // Host interface register at offset 0x00-0x3C of the chip's block (32-bit accesses).
  virtual std::uint32_t ReadHostRegister(std::uint32_t offset) = 0;
  virtual void WriteHostRegister(std::uint32_t offset, std::uint32_t value) = 0;

  // DMA through port slot 0 or 1. Each call moves as many words as the slot's port has ready (words to
  // read, or room to write), at most the count given, and returns that number; 0 while the slot is closed or
  // the port has nothing ready, which stalls a demand-mode channel.
  virtual std::size_t PullDmaWords(int slot, std::uint32_t* words, std::size_t maxWords) = 0;
  virtual std::size_t PushDmaWords(int slot, const std::uint32_t* words, std::size_t count) = 0;

  // The chip's interrupt output: (interrupt enable & interrupt flags) != 0.
  virtual bool InterruptPending() = 0;

  // Sets interrupt flag bits from outside the chip (the HD module's sync, 0x800).
  virtual void RaiseInterruptFlags(std::uint32_t mask) = 0;

  // Called whenever the interrupt output or a port's readiness may have changed. The chip calls it without
  // holding any of its locks, since the listener reads chip state back.
  virtual void SetChangeListener(std::function<void()> listener) = 0;

  // Boot fault switches; the revision is fixed at power-on, so noRevision counts only when the chip is built.
  virtual void SetFaults(const ChipFaults& faults) = 0;

  // Power-on reset (the board's chip reset line): firmware halted, registers, FIFOs and memory cleared.
  virtual void Reset() = 0;

  // Pixel interface: what the multiplexer connects to the chip's video input, and where its output goes.
  virtual void SetVideoInput(std::shared_ptr<IVideoSource> source) = 0;
  virtual void SetVideoOutput(std::shared_ptr<IVideoSink> sink) = 0;
};

}  // namespace board

#pragma once
// The local-bus side of the bridge's DMA channels: the board routes each channel to a chip's port slot.

#include <cstddef>
#include <cstdint>

namespace board {

class IDmaLocalBus {
 public:
  virtual ~IDmaLocalBus() = default;
  // Move words through the target that channel's routing selects; 0 when it is unrouted or not ready.
  virtual std::size_t PullDmaWords(int channel, std::uint32_t* words, std::size_t maxWords) = 0;
  virtual std::size_t PushDmaWords(int channel, const std::uint32_t* words, std::size_t count) = 0;
};

}  // namespace board

#pragma once
// One DMA channel of the bridge: mode, size, descriptor pointer and command/status registers, and a worker
// thread that runs a scatter/gather descriptor chain from host memory once the channel is started.
//
// Chain: each 16-byte little-endian descriptor holds the host bus address, the local address (the channel
// always uses a constant local address), the byte count and the next-descriptor word, whose bit 3 gives this
// descriptor's direction (1 = board to host) and bit 1 ends the chain after it. Data moves in demand mode:
// only while the routed port has words (board to host) or room (host to board); otherwise the channel waits.
// Bytes are packed into 32-bit local-bus words across descriptor boundaries; a partial last word of a
// host-to-board chain is padded with zero bytes, the unused bytes of the last word read are dropped.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Board/DmaLocalBus.h"
#include "Platform/Hardware/DeviceModel.h"

namespace board {

class DmaChannel {
 public:
  // Mode register bits that the channel honours.
  static constexpr std::uint32_t kModeDoneInterrupt = 1u << 10;
  static constexpr std::uint32_t kModeInterruptToPci = 1u << 17;
  // Command/status bits.
  static constexpr std::uint8_t kCsrEnable = 1u << 0;
  static constexpr std::uint8_t kCsrStart = 1u << 1;
  static constexpr std::uint8_t kCsrAbort = 1u << 2;
  static constexpr std::uint8_t kCsrClearInterrupt = 1u << 3;
  static constexpr std::uint8_t kCsrDone = 1u << 4;

  // interruptChanged is called (without the channel's lock held) when the channel's interrupt may change.
  DmaChannel(int index, IDmaLocalBus& localBus, std::function<void()> interruptChanged);
  ~DmaChannel();
  DmaChannel(const DmaChannel&) = delete;
  DmaChannel& operator=(const DmaChannel&) = delete;

  void SetBusMemory(hw::IBusMemory* memory);  // nullptr detaches; a running chain then stops
  void SetBigEndian(bool bigEndian);
  void SetStalled(bool stalled);  // fault switch: the channel moves no data at all
  void NotifyLocalReady();        // a port's readiness may have changed

  std::uint32_t Mode() const;
  void SetMode(std::uint32_t value);
  std::uint32_t Size() const;
  void SetSize(std::uint32_t value);
  std::uint32_t DescriptorPointer() const;
  void SetDescriptorPointer(std::uint32_t value);
  std::uint8_t CommandStatus() const;
  void WriteCommandStatus(std::uint8_t value);

  bool InterruptActive() const;  // done interrupt latched (INTCSR bit 21 or 22)
  std::uint64_t CompletedChains() const;

 private:
  class Run;
  void WorkerLoop();
  bool Cancelled(std::uint64_t generation) const;  // caller holds mutex_
  void Finish(std::uint64_t generation);

  const int index_;
  IDmaLocalBus& localBus_;
  const std::function<void()> interruptChanged_;

  mutable std::mutex mutex_;  // guards everything below; never held across host-memory or local-bus calls
  std::condition_variable wake_;
  hw::IBusMemory* memory_ = nullptr;
  bool demandWaiting_ = false;  // a run waits for its port: readiness notices must wake it
  bool bigEndian_ = false;
  bool stalled_ = false;
  std::uint64_t readySequence_ = 0;
  std::uint32_t mode_ = 0;
  std::uint32_t size_ = 0;
  std::uint32_t descriptorPointer_ = 0;
  bool enabled_ = false;
  bool done_ = true;
  bool interruptActive_ = false;
  bool startPending_ = false;
  bool running_ = false;
  std::uint64_t generation_ = 0;  // bumped by each start and abort; a run of an older one is cancelled
  std::uint64_t completed_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace board

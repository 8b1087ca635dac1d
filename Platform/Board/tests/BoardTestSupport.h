#pragma once
// Test doubles around a board: host memory at bus addresses, an interrupt line that records its level, a
// stand-in chip with plain FIFOs, and a driver-like helper that builds descriptor chains.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Board/ChipLink.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Hardware/DeviceModel.h"

namespace board::testing {

// Waits for a condition that a board thread brings about; the bound only keeps a broken board from hanging.
inline bool Eventually(const std::function<bool()>& condition) {
  // The condition is tested before the first sleep, so one that already holds costs no delay. It
  // runs on the calling thread, about every 200 microseconds.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

class TestBusMemory : public hw::IBusMemory {
 public:
  // Host memory of `size` bytes at bus address `base`.
  TestBusMemory(std::uint64_t base, std::size_t size) : base_(base), bytes_(size) {}

  bool ReadHost(std::uint64_t address, void* destination, std::size_t length) override {
    std::lock_guard lock(mutex_);
    // A range that leaves the memory is refused as a whole, with no partial copy.
    if (!Inside(address, length)) return false;
    std::memcpy(destination, bytes_.data() + (address - base_), length);
    return true;
  }
  bool WriteHost(std::uint64_t address, const void* source, std::size_t length) override {
    std::lock_guard lock(mutex_);
    if (!Inside(address, length)) return false;
    std::memcpy(bytes_.data() + (address - base_), source, length);
    return true;
  }
  // The result is dropped, so a range outside the memory changes nothing here, and Load gives
  // zeros for it.
  void Store(std::uint64_t address, const std::vector<std::uint8_t>& data) {
    WriteHost(address, data.data(), data.size());
  }
  std::vector<std::uint8_t> Load(std::uint64_t address, std::size_t length) {
    std::vector<std::uint8_t> data(length);
    ReadHost(address, data.data(), length);
    return data;
  }
  void StoreLe32(std::uint64_t address, std::uint32_t value) {
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    Store(address, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                    static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
  }

 private:
  bool Inside(std::uint64_t address, std::size_t length) const {
    // The base is compared first because the subtraction is unsigned and would wrap for a lower
    // address. A range that ends exactly at the end of the memory is inside.
    return address >= base_ && address - base_ + length <= bytes_.size();
  }
  std::mutex mutex_;
  const std::uint64_t base_;
  std::vector<std::uint8_t> bytes_;
};

class TestInterruptLine : public hw::IInterruptLine {
 public:
  void SetAsserted(bool asserted) override {
    std::lock_guard lock(mutex_);
    asserted_ = asserted;
    ++changes_;
  }
  bool Asserted() {
    std::lock_guard lock(mutex_);
    return asserted_;
  }

 private:
  std::mutex mutex_;
  bool asserted_ = false;
  int changes_ = 0;
};

// A chip with a plain register file (interrupt flags write-1-to-clear), two slots with queues of words to the
// host and from it, and an input room limit.
class StubChip : public IChipLink {
 public:
  std::uint32_t ReadHostRegister(std::uint32_t offset) override {
    std::lock_guard lock(mutex_);
    // A register that was not written before is created with the value 0.
    return registers_[offset];
  }
  void WriteHostRegister(std::uint32_t offset, std::uint32_t value) override {
    {
      std::lock_guard lock(mutex_);
      // Offset 0x18 holds the interrupt flags. With 0xC00 set, writing 0x400 leaves 0x800.
      if (offset == 0x18) {
        registers_[offset] &= ~value;
      } else {
        registers_[offset] = value;
      }
    }
    // Called after the lock is released, because the listener may call back into this chip and the
    // mutex is not recursive.
    Notify();
  }
  std::size_t PullDmaWords(int slot, std::uint32_t* words, std::size_t maxWords) override {
    std::lock_guard lock(mutex_);
    auto& queue = toHost_[slot];
    // A closed slot gives nothing but keeps its words, so they are still there once the slot opens
    // again.
    if (!open_[slot]) return 0;
    std::size_t n = 0;
    for (; n < maxWords && !queue.empty(); ++n) {
      words[n] = queue.front();
      queue.pop_front();
    }
    return n;
  }
  std::size_t PushDmaWords(int slot, const std::uint32_t* words, std::size_t count) override {
    std::lock_guard lock(mutex_);
    auto& received = fromHost_[slot];
    if (!open_[slot]) return 0;
    std::size_t n = 0;
    // The room limits the total received so far, since nothing drains that list. With a room of 6
    // and 4 words held, a push of 5 takes 2, and the return value tells the caller where to
    // resume.
    for (; n < count && received.size() < room_; ++n) received.push_back(words[n]);
    return n;
  }
  bool InterruptPending() override {
    std::lock_guard lock(mutex_);
    // Offset 0x14 is the enable mask, so a flag that is set but not enabled raises no interrupt.
    return (registers_[0x14] & registers_[0x18]) != 0;
  }
  void RaiseInterruptFlags(std::uint32_t mask) override {
    {
      std::lock_guard lock(mutex_);
      registers_[0x18] |= mask;
    }
    Notify();
  }
  void SetChangeListener(std::function<void()> listener) override {
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
  }
  void SetFaults(const ChipFaults&) override {}
  void Reset() override {
    std::lock_guard lock(mutex_);
    ++resets;
    // Clears the registers, including flags and enables. Queued and received words, open slots and
    // the room limit survive, and the listener is not told.
    registers_.clear();
  }
  int resets = 0;
  void SetVideoInput(std::shared_ptr<IVideoSource> source) override {
    std::lock_guard lock(mutex_);
    input = std::move(source);
  }
  void SetVideoOutput(std::shared_ptr<IVideoSink> sink) override {
    std::lock_guard lock(mutex_);
    output = std::move(sink);
  }
  std::shared_ptr<IVideoSource> input;
  std::shared_ptr<IVideoSink> output;

  // Test side.
  void Offer(int slot, const std::vector<std::uint32_t>& words) {
    {
      std::lock_guard lock(mutex_);
      toHost_[slot].insert(toHost_[slot].end(), words.begin(), words.end());
    }
    Notify();
  }
  void SetOpen(int slot, bool open) {
    {
      std::lock_guard lock(mutex_);
      open_[slot] = open;
    }
    Notify();
  }
  void SetRoom(std::size_t room) {
    {
      std::lock_guard lock(mutex_);
      room_ = room;
    }
    Notify();
  }
  std::vector<std::uint32_t> Received(int slot) {
    std::lock_guard lock(mutex_);
    return fromHost_[slot];
  }
  std::size_t Waiting(int slot) {
    std::lock_guard lock(mutex_);
    return toHost_[slot].size();
  }

 private:
  // Copies the listener under its own lock and calls the copy with no lock held, so the listener
  // may use the chip or even replace itself without a deadlock.
  void Notify() {
    std::function<void()> listener;
    {
      std::lock_guard lock(listenerMutex_);
      listener = listener_;
    }
    if (listener) listener();
  }
  std::mutex mutex_;
  std::map<std::uint32_t, std::uint32_t> registers_;
  std::deque<std::uint32_t> toHost_[2];
  std::vector<std::uint32_t> fromHost_[2];
  bool open_[2] = {true, true};
  std::size_t room_ = 1u << 20;
  std::mutex listenerMutex_;
  std::function<void()> listener_;
};

// A board whose fitted chips are StubChips, with host memory and an interrupt line attached.
struct StubBoard {
  explicit StubBoard(const BoardConfig& config)
      : board(config, [this](int index, const ChipConfig&) {
          // Ownership passes to the caller of the factory. The raw pointer kept in chips is for
          // the test's use and is valid as long as that owner keeps the chip.
          auto chip = std::make_unique<StubChip>();
          chips[index] = chip.get();
          return chip;
        }) {
    board.Attach(&memory, &line);
  }
  ~StubBoard() { board.Detach(); }

  std::uint32_t Bar0(std::uint32_t offset, unsigned width = 4) {
    return board.ReadRegister(0, offset, width);
  }
  void Write0(std::uint32_t offset, std::uint32_t value, unsigned width = 4) {
    board.WriteRegister(0, offset, value, width);
  }
  std::uint32_t Bar1(std::uint32_t offset) { return board.ReadRegister(1, offset, 4); }
  void Bar1(std::uint32_t offset, std::uint32_t value) { board.WriteRegister(1, offset, value, 4); }

  static constexpr std::uint64_t kMemoryBase = 0x10000000;
  TestBusMemory memory{kMemoryBase, 0x100000};
  TestInterruptLine line;
  StubChip* chips[2] = {nullptr, nullptr};
  // Declared last on purpose of order: the factory writes to chips while the board is being built,
  // so chips must be initialised first, and the board is destroyed before the memory and the line
  // it was attached to.
  EvaluationBoard board;
};

}  // namespace board::testing

#include "Platform/Board/DmaChannel.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "Platform/Base/Locked.h"

namespace board {

namespace {

constexpr std::size_t kChunkWords = 4096;
// Guards against a descriptor chain that loops back on itself without an end-of-chain bit.
constexpr std::size_t kMaxDescriptors = 1u << 20;
constexpr std::uint32_t kNextEndOfChain = 1u << 1;
constexpr std::uint32_t kNextBoardToHost = 1u << 3;
// A stalled channel looks at its port again at least this often, in case no readiness notice comes.
constexpr auto kDemandPoll = std::chrono::milliseconds(1);

std::uint32_t LoadLittleEndian(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

void StoreWord(std::uint32_t word, bool bigEndian, std::uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) {
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    bytes[i] = static_cast<std::uint8_t>(word >> shift);
  }
}

std::uint32_t LoadWord(const std::uint8_t* bytes, bool bigEndian) {
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i) {
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    word |= std::uint32_t{bytes[i]} << shift;
  }
  return word;
}

}  // namespace

// The state of one chain while the worker runs it.
class DmaChannel::Run {
 public:
  Run(DmaChannel& channel, std::uint64_t generation, hw::IBusMemory& memory, bool bigEndian)
      : channel_(channel), generation_(generation), memory_(memory), bigEndian_(bigEndian) {}

  void Execute(std::uint32_t firstDescriptor) {
    std::uint32_t address = firstDescriptor & ~0xFu;
    for (std::size_t n = 0; n < kMaxDescriptors; ++n) {
      std::array<std::uint8_t, 16> descriptor{};
      if (!memory_.ReadHost(address, descriptor.data(), descriptor.size())) return;  // master abort
      const std::uint32_t hostAddress = LoadLittleEndian(&descriptor[0]);
      const std::uint32_t count = LoadLittleEndian(&descriptor[8]);
      const std::uint32_t next = LoadLittleEndian(&descriptor[12]);
      const bool ok = (next & kNextBoardToHost) ? ToHost(hostAddress, count) : FromHost(hostAddress, count);
      if (!ok) return;
      if (next & kNextEndOfChain) break;
      address = next & ~0xFu;
    }
    FlushOutgoing();
  }

 private:
  // Board to host: words from the local bus, stored in host memory in the channel's byte order.
  bool ToHost(std::uint64_t hostAddress, std::uint32_t count) {
    std::vector<std::uint8_t> bytes;
    while (count > 0) {
      if (leftoverCount_ > 0) {
        const std::size_t n = std::min<std::size_t>(leftoverCount_, count);
        if (!memory_.WriteHost(hostAddress, leftover_.data() + 4 - leftoverCount_, n)) return false;
        leftoverCount_ -= n;
        hostAddress += n;
        count -= n;
        continue;
      }
      const std::size_t wanted = std::min<std::size_t>((count + 3) / 4, kChunkWords);
      words_.resize(wanted);
      const std::size_t got =
          Demand([&] { return channel_.localBus_.PullDmaWords(channel_.index_, words_.data(), wanted); });
      if (got == 0) return false;
      bytes.resize(got * 4);
      for (std::size_t i = 0; i < got; ++i) StoreWord(words_[i], bigEndian_, &bytes[4 * i]);
      const std::size_t usable = std::min<std::size_t>(bytes.size(), count);
      if (!memory_.WriteHost(hostAddress, bytes.data(), usable)) return false;
      if (usable < bytes.size()) {
        leftoverCount_ = bytes.size() - usable;
        std::copy(bytes.end() - 4, bytes.end(), leftover_.begin());
      }
      hostAddress += usable;
      count -= usable;
    }
    return true;
  }

  // Host to board: bytes from host memory, packed into words in the channel's byte order.
  bool FromHost(std::uint64_t hostAddress, std::uint32_t count) {
    while (count > 0) {
      const std::size_t n = std::min<std::size_t>(count, kChunkWords * 4);
      const std::size_t base = outgoing_.size();
      outgoing_.resize(base + n);
      if (!memory_.ReadHost(hostAddress, outgoing_.data() + base, n)) return false;
      hostAddress += n;
      count -= n;
      if (!PushWholeWords()) return false;
    }
    return true;
  }

  bool PushWholeWords() {
    const std::size_t whole = outgoing_.size() / 4;
    words_.resize(whole);
    for (std::size_t i = 0; i < whole; ++i) words_[i] = LoadWord(&outgoing_[4 * i], bigEndian_);
    std::size_t pushed = 0;
    while (pushed < whole) {
      const std::size_t n = Demand([&] {
        return channel_.localBus_.PushDmaWords(channel_.index_, words_.data() + pushed, whole - pushed);
      });
      if (n == 0) return false;
      pushed += n;
    }
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(whole * 4));
    return true;
  }

  void FlushOutgoing() {
    if (outgoing_.empty()) return;
    outgoing_.resize(4, 0);
    PushWholeWords();
  }

  // Repeats a local-bus move until it moves something; 0 when the chain is cancelled meanwhile. While it
  // runs, readiness notices count and wake it; a move that fails before a notice then sees the notice's
  // sequence number and tries again at once.
  template <typename Move>
  std::size_t Demand(Move move) {
    DemandScope scope(channel_);
    for (;;) {
      std::uint64_t sequence;
      bool stalled;
      {
        std::lock_guard lock(channel_.mutex_);
        if (channel_.Cancelled(generation_)) return 0;
        sequence = channel_.readySequence_;
        stalled = channel_.stalled_;
      }
      if (!stalled) {
        if (const std::size_t moved = move(); moved > 0) return moved;
      }
      std::unique_lock lock(channel_.mutex_);
      channel_.wake_.wait_for(lock, kDemandPoll, [&] {
        return channel_.Cancelled(generation_) || channel_.readySequence_ != sequence;
      });
    }
  }

  // Marks the channel as waiting on its port for the duration of a demand-mode move.
  class DemandScope {
   public:
    explicit DemandScope(DmaChannel& channel) : channel_(channel) { Set(true); }
    ~DemandScope() { Set(false); }
    DemandScope(const DemandScope&) = delete;
    DemandScope& operator=(const DemandScope&) = delete;

   private:
    void Set(bool waiting) { ztc::LockedWrite(channel_.mutex_, channel_.demandWaiting_, waiting); }
    DmaChannel& channel_;
  };

  DmaChannel& channel_;
  const std::uint64_t generation_;
  hw::IBusMemory& memory_;
  const bool bigEndian_;
  std::vector<std::uint32_t> words_;
  std::vector<std::uint8_t> outgoing_;      // host bytes not yet forming a whole word
  std::array<std::uint8_t, 4> leftover_{};  // the last word read from the board
  std::size_t leftoverCount_ = 0;           // its bytes not yet stored (the last ones of leftover_)
};

DmaChannel::DmaChannel(int index, IDmaLocalBus& localBus, std::function<void()> interruptChanged)
    : index_(index), localBus_(localBus), interruptChanged_(std::move(interruptChanged)) {
  worker_ = std::thread([this] { WorkerLoop(); });
}

DmaChannel::~DmaChannel() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    ++generation_;
  }
  wake_.notify_all();
  worker_.join();
}

bool DmaChannel::Cancelled(std::uint64_t generation) const {
  return stopping_ || generation_ != generation || memory_ == nullptr;
}

void DmaChannel::WorkerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || startPending_; });
    if (stopping_) return;
    startPending_ = false;
    const std::uint64_t generation = generation_;
    hw::IBusMemory* memory = memory_;
    const bool bigEndian = bigEndian_;
    const std::uint32_t first = descriptorPointer_;
    running_ = true;
    lock.unlock();
    if (memory) Run(*this, generation, *memory, bigEndian).Execute(first);
    Finish(generation);
    lock.lock();
    running_ = false;
  }
}

void DmaChannel::Finish(std::uint64_t generation) {
  {
    std::lock_guard lock(mutex_);
    if (generation_ != generation || stopping_) return;  // aborted or restarted meanwhile
    done_ = true;
    ++completed_;
    if (mode_ & kModeDoneInterrupt) interruptActive_ = true;
  }
  interruptChanged_();
}

void DmaChannel::SetBusMemory(hw::IBusMemory* memory) {
  ztc::LockedWrite(mutex_, memory_, memory);
  wake_.notify_all();
}

void DmaChannel::SetBigEndian(bool bigEndian) {
  ztc::LockedWrite(mutex_, bigEndian_, bigEndian);
}

void DmaChannel::SetStalled(bool stalled) {
  {
    std::lock_guard lock(mutex_);
    stalled_ = stalled;
    ++readySequence_;
  }
  wake_.notify_all();
}

// Every board register write comes here: only a run that waits on its port is woken, so that an idle
// channel costs a register access no system call.
void DmaChannel::NotifyLocalReady() {
  {
    std::lock_guard lock(mutex_);
    if (!demandWaiting_) return;
    ++readySequence_;
  }
  wake_.notify_all();
}

std::uint32_t DmaChannel::Mode() const {
  return ztc::LockedRead(mutex_, mode_);
}

void DmaChannel::SetMode(std::uint32_t value) {
  ztc::LockedWrite(mutex_, mode_, value);
}

std::uint32_t DmaChannel::Size() const {
  return ztc::LockedRead(mutex_, size_);
}

void DmaChannel::SetSize(std::uint32_t value) {
  ztc::LockedWrite(mutex_, size_, value);
}

std::uint32_t DmaChannel::DescriptorPointer() const {
  return ztc::LockedRead(mutex_, descriptorPointer_);
}

void DmaChannel::SetDescriptorPointer(std::uint32_t value) {
  ztc::LockedWrite(mutex_, descriptorPointer_, value);
}

std::uint8_t DmaChannel::CommandStatus() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint8_t>((enabled_ ? kCsrEnable : 0) | (done_ ? kCsrDone : 0));
}

void DmaChannel::WriteCommandStatus(std::uint8_t value) {
  bool interruptMayChange = false;
  bool startedOrAborted = false;  // what the worker waits for; other writes leave it asleep
  {
    std::lock_guard lock(mutex_);
    enabled_ = (value & kCsrEnable) != 0;
    if (value & kCsrClearInterrupt) {
      interruptMayChange = interruptActive_;
      interruptActive_ = false;
    }
    if (value & kCsrAbort) {
      if (!done_) {
        ++generation_;  // the running chain stops at its next step
        startedOrAborted = true;
        startPending_ = false;
        done_ = true;
        if (mode_ & kModeDoneInterrupt) interruptActive_ = interruptMayChange = true;
      }
    } else if ((value & kCsrEnable) && (value & kCsrStart) && done_) {
      ++generation_;
      startedOrAborted = true;
      done_ = false;
      startPending_ = true;
    }
  }
  if (startedOrAborted) wake_.notify_all();
  if (interruptMayChange) interruptChanged_();
}

bool DmaChannel::InterruptActive() const {
  return ztc::LockedRead(mutex_, interruptActive_);
}

std::uint64_t DmaChannel::CompletedChains() const {
  return ztc::LockedRead(mutex_, completed_);
}

}  // namespace board

#include "Platform/Board/Chip/CodecChip.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "Platform/Base/Locked.h"
#include "Platform/Board/Chip/ChipMemory.h"
#include "Platform/Board/Chip/CodeStreamCache.h"
#include "Platform/Board/Chip/EncoderSettings.h"
#include "Platform/Board/Chip/FirmwareHost.h"
#include "Platform/Board/Chip/FirmwareImage.h"

namespace board {

namespace {

constexpr std::uint32_t kHostBlockAddress = 0xFFFF0400;
constexpr std::uint32_t kHostBlockBytes = 80;
constexpr std::uint32_t kSlotControl[2] = {0xFFFF1408, 0xFFFF140C};
constexpr std::uint32_t kFillLevel[4] = {0xFFFF1414, 0xFFFF1428, 0xFFFF142C, 0xFFFF1430};
constexpr std::uint32_t kRevisionAddress = 0xFFFF14F4;
constexpr std::uint32_t kSlotOpenBit = 1u << 16;
constexpr std::uint32_t kHandshakeBits = 0x103;      // Load SS (bit 8), the driver's bits 1 and 0
constexpr std::size_t kInputStreamLimit = 4u << 20;  // words buffered behind an input port
// Pictures a port queues for the host at most (the encoder stops coding earlier); beyond it the oldest
// unread picture goes.
constexpr std::size_t kOutputPictureLimit = 16;
constexpr int kPixelPort = 0;
constexpr std::size_t kCutPixelWords = 60;  // what the cutsPixelOutput fault leaves out of each picture
constexpr auto kMailboxQuiet = std::chrono::milliseconds(20);
constexpr auto kBootDelay = std::chrono::microseconds(500);
constexpr auto kLateBootDelay = std::chrono::milliseconds(400);

// The parameter records of the firmware (0x00057D00-0x00057FFF).
bool InRecords(std::uint32_t address) {
  return address >= kCombinedRecordAddress && address < kFirmwareLoadAddress + 0x8000;
}

// Output words and picture sizes are kept apart and must change together: out holds the sum of
// outPictures less frontRead. With pictures of 100 and 50 words and 30 read, out has 120. Input
// passes from inFifo to inStream and keeps its order.
struct Port {
  // Board-to-host: whole pictures queued; the host reads words from the front.
  std::deque<std::uint32_t> out;
  std::deque<std::size_t> outPictures;  // word count of each queued picture, oldest first
  std::size_t frontRead = 0;            // words of the front picture already read
  // Host-to-board: the register-visible FIFO and the stream the firmware reads behind it.
  std::deque<std::uint32_t> inFifo;
  std::deque<std::uint32_t> inStream;
  // Positions count from the last Clear and not from the front of the queue, so a stored boundary
  // stays right while words are taken away.
  std::uint64_t inTaken = 0;             // absolute index of inStream.front()
  std::uint64_t inReceived = 0;          // absolute count of words that reached inStream
  std::deque<std::uint64_t> boundaries;  // absolute positions of transfer ends not yet reached
  // Keeps a transfer that brought no new words from adding a second boundary at the same place.
  std::uint64_t lastBoundary = 0;
  std::chrono::steady_clock::time_point lastInput{};

  void Clear() { *this = Port{}; }
  // The level is reported in 16 bits; without the cap, 0x10000 waiting words would read as 0.
  std::size_t Level() const { return std::min<std::size_t>(out.size() + inFifo.size(), 0xFFFF); }
};

}  // namespace

class CodecChip::Impl {
 public:
  explicit Impl(const CodecChipConfig& c)
      : config(c), codeStreams(c.reuseCodeStreams ? std::make_unique<CodeStreamCache>() : nullptr) {}
  ~Impl();

  class Run;

  std::uint32_t ReadRegister(std::uint32_t offset);
  void WriteRegister(std::uint32_t offset, std::uint32_t value, bool& notify);
  std::uint32_t ReadInternal(std::uint32_t address);
  void WriteInternal(std::uint32_t address, std::uint32_t value, bool single, bool& notify);
  void BootCommand(std::uint32_t value);
  void HaltLocked();
  void StartLocked();
  // Does not check for room itself; callers ask InputRoomLocked first.
  void PushInputLocked(int port, std::uint32_t word);
  bool InputRoomLocked(int port) const;
  int SlotPortLocked(int slot, bool requireOpen) const;
  void ConsumeMailboxLocked();
  void Notify();

  const CodecChipConfig config;
  const std::unique_ptr<CodeStreamCache> codeStreams;  // kept across runs; has its own lock
  mutable std::mutex mutex;                            // guards everything below
  // Runs wait on this with the chip mutex. Input, the end of a transfer, a new video source and a
  // halt signal it.
  std::condition_variable firmwareWake;
  ChipMemory memory;
  std::uint32_t interruptEnable = 0;
  std::uint32_t interruptFlags = 0;
  std::uint32_t softwareCode = 0;
  std::uint32_t busMode = 0;
  std::uint32_t miscMode = 0;
  std::uint32_t indirectAddress = 0;
  bool addressFresh = false;  // the address register was written and not used yet
  // When the host last wrote into the parameter records (0x00057D00-0x00057FFF): the firmware waits for a
  // pause in these writes (not in the host's level polling) before it takes the records.
  std::chrono::steady_clock::time_point lastRecordWrite{};
  // When the host last read or wrote them: the encoder starts coding after a boot once the host has
  // programmed it, which begins with a read of the chip's copy.
  std::chrono::steady_clock::time_point lastRecordAccess{};
  std::uint32_t bootMode = 0;
  std::uint32_t pllHigh = 0;
  std::uint32_t pllLow = 0;
  Port ports[4];
  CodecChipFaults faults;
  CodecChipStatistics stats;
  std::shared_ptr<IVideoSource> videoInput;
  std::shared_ptr<IVideoSink> videoOutput;
  // Changed with the mutex held; a run compares it with the number it was started with.
  std::uint64_t generation = 0;
  bool mailboxEnabled = false;
  std::unique_ptr<Run> run;
  std::vector<std::unique_ptr<Run>> retired;  // halted runs that may still be finishing a picture

  // Separate from the chip mutex, so the listener can be copied without blocking chip state.
  std::mutex listenerMutex;
  std::function<void()> listener;
};

// One firmware run: from a start to the next halt, start or reset.
class CodecChip::Impl::Run : public FirmwareHost {
 public:
  Run(Impl& chip, std::uint64_t generation, FirmwareIdentity identity)
      : chip_(chip), generation_(generation), identity_(identity) {
    // Started in the constructor's body, when the members that Main uses are initialized.
    // StartLocked holds the chip mutex meanwhile, so the new thread's first call that needs it
    // waits until the boot command is done.
    thread_ = std::thread([this] { Main(); });
  }
  ~Run() override {
    RequestStop();
    // An unfinished run may need the chip mutex to end, so the caller must not hold it while such
    // a run is destroyed.
    if (thread_.joinable()) thread_.join();
  }
  // Just sets the flag; a run asleep in WaitUntil also needs firmwareWake to be signalled.
  void RequestStop() { stop_ = true; }
  bool Finished() const { return finished_; }

  int ChipIndex() const override { return chip_.config.index; }
  int CodecThreads() const override {
    const int n = chip_.config.encoderThreads;
    return n > 0 ? n : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }
  int CodingEngines() const override { return std::max(1, chip_.config.codingEngines); }
  CodeStreamCache* CodeStreams() override { return chip_.codeStreams.get(); }
  bool Stopping() const override { return stop_; }
  bool WaitUntil(Clock::time_point deadline) override {
    std::unique_lock lock(chip_.mutex);
    if (stop_) return false;
    chip_.firmwareWake.wait_until(lock, deadline);
    return !stop_;
  }
  void PostBootCode(std::uint32_t code) override {
    {
      std::lock_guard lock(chip_.mutex);
      if (!Current()) return;
      chip_.softwareCode = chip_.faults.anyBootCode ? kBootCodeAny : code;
      chip_.interruptFlags |= kChipInterruptBoot;
      ++chip_.stats.boots;
    }
    chip_.Notify();
  }
  bool FaultWrongBootCode() const override {
    return ztc::LockedRead(chip_.mutex, chip_.faults.wrongBootCode);
  }
  bool FaultBootsLate() const override { return ztc::LockedRead(chip_.mutex, chip_.faults.bootsLate); }
  std::uint32_t FaultPayloadBytes() const override {
    return ztc::LockedRead(chip_.mutex, chip_.faults.payloadBytes);
  }
  std::uint32_t ReadWord(std::uint32_t address) override {
    std::lock_guard lock(chip_.mutex);
    return chip_.memory.Read(address);
  }
  void WriteWord(std::uint32_t address, std::uint32_t value) override {
    std::lock_guard lock(chip_.mutex);
    if (Current()) chip_.memory.Write(address, value);
  }
  std::vector<std::uint8_t> ReadBytes(std::uint32_t address, std::size_t count) override {
    std::lock_guard lock(chip_.mutex);
    return chip_.memory.ReadBytes(address, count);
  }
  void EnableMailbox() override {
    std::lock_guard lock(chip_.mutex);
    if (!Current()) return;
    chip_.memory.Write(kHandshakeAddress, chip_.memory.Read(kHandshakeAddress) & ~kHandshakeBits);
    chip_.mailboxEnabled = true;
  }
  void ServiceMailbox() override {
    std::lock_guard lock(chip_.mutex);
    if (!Current() || Clock::now() - chip_.lastRecordWrite < kMailboxQuiet) return;
    chip_.ConsumeMailboxLocked();
  }
  Clock::time_point LastRecordAccess() override {
    return ztc::LockedRead(chip_.mutex, chip_.lastRecordAccess);
  }
  std::size_t TakeInput(int port, std::uint32_t* words, std::size_t max, bool& boundary) override {
    boundary = false;
    std::size_t taken = 0;
    {
      std::lock_guard lock(chip_.mutex);
      if (!Current()) return 0;
      Port& p = chip_.ports[port];
      std::uint64_t limit = p.inTaken + p.inStream.size();
      if (!p.boundaries.empty()) limit = std::min(limit, p.boundaries.front());
      const auto ready = static_cast<std::size_t>(limit - p.inTaken);
      taken = std::min(ready, max);
      std::copy_n(p.inStream.begin(), taken, words);
      p.inStream.erase(p.inStream.begin(), p.inStream.begin() + static_cast<long>(taken));
      p.inTaken += taken;
      if (!p.boundaries.empty() && p.boundaries.front() == p.inTaken) {
        p.boundaries.pop_front();
        boundary = true;
      }
      // Room behind the port again: move what waits in the register FIFO.
      while (!p.inFifo.empty() && p.inStream.size() < kInputStreamLimit) {
        p.inStream.push_back(p.inFifo.front());
        p.inFifo.pop_front();
        ++p.inReceived;
      }
    }
    if (taken > 0 || boundary) chip_.Notify();
    return taken;
  }
  std::size_t InputAvailable(int port) override {
    std::lock_guard lock(chip_.mutex);
    const Port& p = chip_.ports[port];
    std::uint64_t limit = p.inTaken + p.inStream.size();
    if (!p.boundaries.empty()) limit = std::min(limit, p.boundaries.front());
    return static_cast<std::size_t>(limit - p.inTaken);
  }
  Clock::time_point LastInputTime(int port) override {
    return ztc::LockedRead(chip_.mutex, chip_.ports[port].lastInput);
  }
  bool PushOutput(int port, std::vector<std::uint32_t>&& words) override {
    {
      std::lock_guard lock(chip_.mutex);
      if (!Current()) return false;
      if (chip_.faults.cutsPixelOutput && port == kPixelPort)
        words.resize(words.size() - std::min<std::size_t>(words.size(), kCutPixelWords));
      Port& p = chip_.ports[port];
      if (p.outPictures.size() >= kOutputPictureLimit) {
        // Drop the oldest picture that the host has not begun to read.
        std::size_t index = p.frontRead == 0 ? 0 : 1;
        if (index < p.outPictures.size()) {
          std::size_t start = 0;
          for (std::size_t i = 0; i < index; ++i) start += p.outPictures[i];
          start -= index == 1 ? p.frontRead : 0;
          p.out.erase(p.out.begin() + static_cast<long>(start),
                      p.out.begin() + static_cast<long>(start + p.outPictures[index]));
          p.outPictures.erase(p.outPictures.begin() + static_cast<long>(index));
          ++chip_.stats.picturesDropped;
        }
      }
      p.out.insert(p.out.end(), words.begin(), words.end());
      p.outPictures.push_back(words.size());
      if (p.outPictures.size() == 1 && words.empty()) p.outPictures.pop_back();
    }
    chip_.Notify();
    return true;
  }
  std::size_t OutputPictures(int port) override {
    std::lock_guard lock(chip_.mutex);
    return chip_.ports[port].outPictures.size();
  }
  std::shared_ptr<IVideoSource> VideoInput() override {
    return ztc::LockedRead(chip_.mutex, chip_.videoInput);
  }
  std::shared_ptr<IVideoSink> VideoOutput() override {
    return ztc::LockedRead(chip_.mutex, chip_.videoOutput);
  }
  void CountEncoded(double codecSeconds, double busySeconds) override {
    std::lock_guard lock(chip_.mutex);
    ++chip_.stats.picturesEncoded;
    chip_.stats.codecSeconds += codecSeconds;
    chip_.stats.busySeconds += busySeconds;
  }
  void CountDropped(std::uint64_t pictures) override {
    std::lock_guard lock(chip_.mutex);
    chip_.stats.picturesDropped += pictures;
  }
  void CountDecoded(bool ok, double codecSeconds, double busySeconds) override {
    std::lock_guard lock(chip_.mutex);
    ++(ok ? chip_.stats.picturesDecoded : chip_.stats.decodeErrors);
    chip_.stats.codecSeconds += codecSeconds;
    chip_.stats.busySeconds += busySeconds;
  }

 private:
  // The generation changes with the lock held, so the answer stays good until the caller releases
  // it.
  bool Current() const { return !stop_ && chip_.generation == generation_; }  // caller holds the chip lock

  void Main() {
    // The boot ROM jumps into the loaded image; an image we do not know hangs the chip without a code.
    if (identity_.kind != FirmwareKind::Unknown) {
      // The fault is read once here; setting it later has no effect on the delay of this run.
      const auto delay = FaultBootsLate() ? Clock::duration(kLateBootDelay) : Clock::duration(kBootDelay);
      if (WaitUntilStopped(Clock::now() + delay)) {
        if (identity_.kind == FirmwareKind::Encoder)
          RunEncoderFirmware(*this, identity_.combinedRecord);
        else
          RunDecoderFirmware(*this);
      }
    }
    // Must stay the last step: StartLocked joins finished runs while holding the chip mutex, and a
    // thread that still needed it would block there forever.
    finished_ = true;
  }
  // Sleeps the whole delay unless stopped; true when not stopped.
  bool WaitUntilStopped(Clock::time_point deadline) {
    // Input or slot activity can wake the wait early, so it is repeated until the deadline.
    while (Clock::now() < deadline)
      if (!WaitUntil(deadline)) return false;
    return !stop_;
  }

  Impl& chip_;
  const std::uint64_t generation_;
  const FirmwareIdentity identity_;
  // Atomic because it is also set and read without the chip mutex.
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

CodecChip::Impl::~Impl() {
  // The runs are moved out under the lock and joined after it, since their threads may need the
  // mutex to finish.
  std::unique_ptr<Run> current;
  std::vector<std::unique_ptr<Run>> old;
  {
    std::lock_guard lock(mutex);
    // Makes a run that is still busy fail its Current check from now on; retired runs were told to
    // stop when they were halted.
    ++generation;
    if (run) run->RequestStop();
    current = std::move(run);
    old = std::move(retired);
    firmwareWake.notify_all();
  }
  current.reset();
  old.clear();
}

void CodecChip::Impl::Notify() {
  const std::function<void()> copy = ztc::LockedRead(listenerMutex, listener);
  if (copy) copy();
}

// Gives the port that a slot is connected to, or -1 for an invalid slot or, if requireOpen is set,
// a closed one. A control word of 0x00050000 is open and selects port 2.
int CodecChip::Impl::SlotPortLocked(int slot, bool requireOpen) const {
  if (slot < 0 || slot > 1) return -1;
  const std::uint32_t control = memory.Read(kSlotControl[slot]);
  if (requireOpen && (control & kSlotOpenBit) == 0) return -1;
  return static_cast<int>((control >> 17) & 3);
}

bool CodecChip::Impl::InputRoomLocked(int port) const {
  const Port& p = ports[port];
  if (faults.refusesInput) return false;
  return p.inStream.size() < kInputStreamLimit ||
         p.inFifo.size() < static_cast<std::size_t>(config.fifoPortWords);
}

void CodecChip::Impl::PushInputLocked(int port, std::uint32_t word) {
  Port& p = ports[port];
  p.lastInput = std::chrono::steady_clock::now();
  // A word may skip the FIFO just when that is empty; otherwise it would overtake the words
  // waiting there.
  if (p.inStream.size() < kInputStreamLimit && p.inFifo.empty()) {
    p.inStream.push_back(word);
    ++p.inReceived;
  } else {
    p.inFifo.push_back(word);
  }
}

void CodecChip::Impl::ConsumeMailboxLocked() {
  if (!mailboxEnabled) return;
  // Clearing the bits is the acknowledgement that the host can read back; the other bits of the
  // word are kept.
  const std::uint32_t word = memory.Read(kHandshakeAddress);
  // The firmware latches the step sizes (bit 8 / bit 1) and the weights (bit 0) and clears the bits.
  if (word & kHandshakeBits) memory.Write(kHandshakeAddress, word & ~kHandshakeBits);
}

std::uint32_t CodecChip::Impl::ReadInternal(std::uint32_t address) {
  // Levels are worked out at the time of the read and sit in the upper half: 5 waiting words read
  // as 0x00050000.
  for (int p = 0; p < 4; ++p)
    if (address == kFillLevel[p]) return static_cast<std::uint32_t>(ports[p].Level()) << 16;
  if (address == kRevisionAddress) return config.revision << 16;
  if (InRecords(address)) lastRecordAccess = std::chrono::steady_clock::now();
  return memory.Read(address);
}

// single is true for the first data write after the address was set. It tells a handshake written
// by itself from one that is part of a longer run of writes.
void CodecChip::Impl::WriteInternal(std::uint32_t address, std::uint32_t value, bool single, bool& notify) {
  for (int p = 0; p < 4; ++p)
    if (address == kFillLevel[p]) return;
  // Like the fill levels above, the revision cannot be overwritten by the host.
  if (address == kRevisionAddress) return;
  for (int s = 0; s < 2; ++s) {
    if (address != kSlotControl[s]) continue;
    // Read before the write because the closing transfer belongs to the port in the old word; the
    // new one may name another.
    const std::uint32_t old = memory.Read(address);
    memory.Write(address, value);
    notify = true;
    if ((old & kSlotOpenBit) && !(value & kSlotOpenBit)) {
      // A transfer through the slot ended: the firmware sees where a sample or frame ends.
      Port& p = ports[(old >> 17) & 3];
      // Words still in the FIFO belong to the transfer too: 1000 received and 24 waiting put its
      // end at 1024.
      const std::uint64_t end = p.inReceived + p.inFifo.size();
      if (end > p.lastBoundary) {
        p.boundaries.push_back(end);
        p.lastBoundary = end;
        firmwareWake.notify_all();
      }
    }
    return;
  }
  memory.Write(address, value);
  if (InRecords(address)) lastRecordWrite = lastRecordAccess = std::chrono::steady_clock::now();
  // A handshake within a longer run of writes stays set until ServiceMailbox finds the pause, so
  // that records written after it are included.
  if (single && address == kHandshakeAddress) ConsumeMailboxLocked();
}

std::uint32_t CodecChip::Impl::ReadRegister(std::uint32_t offset) {
  switch (offset) {
    case 0x00:
    case 0x04:
    case 0x08:
    case 0x0C: {
      Port& p = ports[offset / 4];
      if (p.out.empty()) return 0;
      const std::uint32_t word = p.out.front();
      p.out.pop_front();
      ++stats.wordsReadByPio;
      if (!p.outPictures.empty() && ++p.frontRead >= p.outPictures.front()) {
        p.outPictures.pop_front();
        p.frontRead = 0;
      }
      return word;
    }
    case chipreg::kInterruptEnable:
      return interruptEnable;
    case chipreg::kInterruptFlags:
      return interruptFlags;
    case chipreg::kSoftwareInterruptCode:
      return softwareCode;
    case chipreg::kBusMode:
      return busMode;
    case chipreg::kMiscMode:
      return miscMode;
    case chipreg::kIndirectAddress:
      return indirectAddress;
    case chipreg::kIndirectData: {
      const std::uint32_t value = ReadInternal(indirectAddress);
      indirectAddress += 4;
      addressFresh = false;
      return value;
    }
    case chipreg::kBootMode:
      return bootMode;
    case chipreg::kPllHigh:
      return pllHigh;
    case chipreg::kPllLow:
      return pllLow;
    default:
      return 0;
  }
}

// Sets notify when the host's change may concern the listener, but cannot call it here because the
// lock is held.
void CodecChip::Impl::WriteRegister(std::uint32_t offset, std::uint32_t value, bool& notify) {
  switch (offset) {
    case 0x00:
    case 0x04:
    case 0x08:
    case 0x0C: {
      const int port = static_cast<int>(offset / 4);
      // With both input stages full the word is not taken, and the host gets no sign of it here.
      if (InputRoomLocked(port)) PushInputLocked(port, value);
      firmwareWake.notify_all();
      return;
    }
    case chipreg::kInterruptEnable:
      interruptEnable = value;
      notify = true;
      return;
    case chipreg::kInterruptFlags:
      // Writing a 1 clears that flag and a 0 leaves it: with flags 0x3, writing 0x1 leaves 0x2.
      interruptFlags &= ~value;
      notify = true;
      return;
    case chipreg::kSoftwareInterruptCode:
      softwareCode = value & 0xFFFF;
      return;
    case chipreg::kBusMode:
      busMode = value;
      return;
    case chipreg::kMiscMode:
      miscMode = value;
      return;
    case chipreg::kIndirectAddress:
      indirectAddress = value;
      addressFresh = true;
      return;
    case chipreg::kIndirectData:
      // addressFresh is passed on before it is cleared, so the second word of a block no longer
      // counts as single.
      WriteInternal(indirectAddress, value, addressFresh, notify);
      indirectAddress += 4;
      addressFresh = false;
      return;
    case chipreg::kBootMode:
      bootMode = value;
      BootCommand(value);
      // A boot command can withdraw the boot interrupt and empty the ports.
      notify = true;
      return;
    case chipreg::kPllHigh:
      pllHigh = value & 0xFF;
      return;
    case chipreg::kPllLow:
      pllLow = value & 0xFF;
      return;
    default:
      return;
  }
}

void CodecChip::Impl::BootCommand(std::uint32_t value) {
  // The low three bits choose the action: 2 halts, 4 to 6 restart, and other values leave the
  // current run as it is.
  switch (value & 7) {
    case 2:
      HaltLocked();
      break;
    case 4:
    case 5:
    case 6:
      // StartLocked takes the new generation and expects no active run, so the halt has to come
      // first.
      HaltLocked();
      StartLocked();
      break;
    default:
      break;
  }
}

void CodecChip::Impl::HaltLocked() {
  ++generation;
  mailboxEnabled = false;
  if (run) {
    run->RequestStop();
    // Not joined here, because the caller holds the mutex that the thread may be waiting for.
    retired.push_back(std::move(run));
  }
  // Wakes a sleeping run so that it notices the stop without waiting for its deadline.
  firmwareWake.notify_all();
  // A halt resets the CPU's mailbox and the data ports; memory keeps its contents except the host block.
  softwareCode = 0;
  // Withdraws just the boot interrupt, whose code was cleared above; other pending flags remain.
  interruptFlags &= ~kChipInterruptBoot;
  for (Port& p : ports) p.Clear();
  memory.ClearRange(kHostBlockAddress, kHostBlockBytes);
}

void CodecChip::Impl::StartLocked() {
  // Runs that have ended are joined here; one still finishing its picture stays retired.
  std::erase_if(retired, [](const std::unique_ptr<Run>& r) { return r->Finished(); });
  // The chip then stays halted with no run, so no boot code is ever posted.
  if (faults.doesNotBoot) return;
  // The firmware is recognized from memory at this moment, so the host must have loaded the image
  // before the boot command.
  run = std::make_unique<Run>(*this, generation, IdentifyFirmware(memory));
}

CodecChip::CodecChip(const CodecChipConfig& config) : impl_(std::make_unique<Impl>(config)) {}
// Defined here, where Impl is a complete type, as the unique_ptr requires.
CodecChip::~CodecChip() = default;

int CodecChip::Index() const {
  return impl_->config.index;
}

std::uint32_t CodecChip::ReadHostRegister(std::uint32_t offset) {
  // The configuration is constant, so it can be tested without the lock. A chip that is not
  // present reads 0.
  if (!impl_->config.present) return 0;
  std::lock_guard lock(impl_->mutex);
  return impl_->ReadRegister(offset);
}

void CodecChip::WriteHostRegister(std::uint32_t offset, std::uint32_t value) {
  if (!impl_->config.present) return;
  bool notify = false;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->WriteRegister(offset, value, notify);
  }
  // Called after the lock is released, since the listener may ask the chip for its state.
  if (notify) impl_->Notify();
}

std::size_t CodecChip::PullDmaWords(int slot, std::uint32_t* words, std::size_t maxWords) {
  if (!impl_->config.present) return 0;
  std::lock_guard lock(impl_->mutex);
  const int port = impl_->SlotPortLocked(slot, true);
  if (port < 0) return 0;
  Port& p = impl_->ports[port];
  const std::size_t n = std::min(maxWords, p.out.size());
  std::copy_n(p.out.begin(), n, words);
  p.out.erase(p.out.begin(), p.out.begin() + static_cast<long>(n));
  impl_->stats.wordsReadByDma += n;
  std::size_t left = n;
  while (left > 0 && !p.outPictures.empty()) {
    const std::size_t rest = p.outPictures.front() - p.frontRead;
    if (left >= rest) {
      left -= rest;
      p.outPictures.pop_front();
      p.frontRead = 0;
    } else {
      p.frontRead += left;
      left = 0;
    }
  }
  return n;
}

std::size_t CodecChip::PushDmaWords(int slot, const std::uint32_t* words, std::size_t count) {
  if (!impl_->config.present) return 0;
  std::size_t n = 0;
  {
    std::lock_guard lock(impl_->mutex);
    const int port = impl_->SlotPortLocked(slot, true);
    if (port < 0 || impl_->faults.refusesInput) return 0;
    Port& p = impl_->ports[port];
    if (p.inFifo.empty() && p.inStream.size() < kInputStreamLimit) {
      // Straight into the stream behind the port while it has room: a raw frame is hundreds of thousands of
      // words, too many to pass one by one in the DMA's time.
      n = std::min(count, kInputStreamLimit - p.inStream.size());
      p.inStream.insert(p.inStream.end(), words, words + n);
      p.inReceived += n;
      p.lastInput = std::chrono::steady_clock::now();
    }
    while (n < count && impl_->InputRoomLocked(port)) impl_->PushInputLocked(port, words[n++]);
    if (n > 0) impl_->firmwareWake.notify_all();
  }
  return n;
}

bool CodecChip::SlotOpen(int slot) {
  std::lock_guard lock(impl_->mutex);
  return impl_->config.present && impl_->SlotPortLocked(slot, true) >= 0;
}

bool CodecChip::SlotHasData(int slot) {
  std::lock_guard lock(impl_->mutex);
  const int port = impl_->config.present ? impl_->SlotPortLocked(slot, true) : -1;
  return port >= 0 && !impl_->ports[port].out.empty();
}

bool CodecChip::SlotHasRoom(int slot) {
  std::lock_guard lock(impl_->mutex);
  const int port = impl_->config.present ? impl_->SlotPortLocked(slot, true) : -1;
  return port >= 0 && impl_->InputRoomLocked(port);
}

bool CodecChip::InterruptPending() {
  std::lock_guard lock(impl_->mutex);
  // A raised flag counts just when its enable bit is set too; a masked one stays pending until the
  // host enables or clears it.
  return impl_->config.present && (impl_->interruptEnable & impl_->interruptFlags) != 0;
}

void CodecChip::RaiseInterruptFlags(std::uint32_t mask) {
  if (!impl_->config.present) return;
  {
    std::lock_guard lock(impl_->mutex);
    // Adds to the flags already pending; they stay set until the host clears them, a reset, or for
    // the boot flag a halt.
    impl_->interruptFlags |= mask;
  }
  impl_->Notify();
}

void CodecChip::SetChangeListener(std::function<void()> listener) {
  std::lock_guard lock(impl_->listenerMutex);
  impl_->listener = std::move(listener);
}

void CodecChip::SetVideoInput(std::shared_ptr<IVideoSource> source) {
  std::lock_guard lock(impl_->mutex);
  impl_->videoInput = std::move(source);
  // Lets firmware that is waiting look at the new source without running out its deadline.
  impl_->firmwareWake.notify_all();
}

void CodecChip::SetVideoOutput(std::shared_ptr<IVideoSink> sink) {
  std::lock_guard lock(impl_->mutex);
  impl_->videoOutput = std::move(sink);
}

void CodecChip::Reset() {
  {
    std::lock_guard lock(impl_->mutex);
    Impl& c = *impl_;
    // Halting first shuts the old run out before memory is cleared, so it cannot write into the
    // cleared chip.
    c.HaltLocked();
    c.memory.Clear();
    c.interruptEnable = c.interruptFlags = c.softwareCode = 0;
    // Faults, statistics, video connections, listener and cached code-stream are left as they are.
    c.busMode = c.miscMode = c.indirectAddress = c.bootMode = c.pllHigh = c.pllLow = 0;
    c.addressFresh = false;
  }
  impl_->Notify();
}

void CodecChip::SetFaults(const CodecChipFaults& faults) {
  std::lock_guard lock(impl_->mutex);
  // doesNotBoot takes effect at the next start; a run already going is not stopped by it.
  impl_->faults = faults;
}

CodecChipStatistics CodecChip::Statistics() const {
  std::lock_guard lock(impl_->mutex);
  // Returns a copy made under the lock, so the counters and times in it belong to one moment.
  return impl_->stats;
}

}  // namespace board

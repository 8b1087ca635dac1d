#include "Platform/Board/EvaluationBoard.h"

#include "Platform/Board/BoardRegistry.h"
#include "Platform/Board/Chip/TestPatternSource.h"

namespace board {

namespace {

std::unique_ptr<I2cDevice> MakeDevice(std::uint8_t address, const char* name, const BoardConfig& config) {
  auto device = std::make_unique<I2cDevice>(address, name);
  if (config.silentI2cDevices.count(address)) device->SetAcknowledges(false);
  return device;
}

constexpr std::uint8_t kHdInputDevice = 0x98;
constexpr std::uint8_t kHdOutputDevice = 0x72;
constexpr std::uint8_t kHdInputIdentity = 0x13;  // register 0 of the HD input device

constexpr std::uint32_t kMuxHdInput = 8;

std::uint32_t ByteMask(std::uint32_t offset, unsigned width) {
  const std::uint32_t bytes = width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
  return bytes << (8 * (offset & 3));
}

}  // namespace

// A chip's video input: whatever the multiplexer and the video chips put on it at the moment of each call.
class EvaluationBoard::ChipVideoInput : public IVideoSource {
 public:
  explicit ChipVideoInput(EvaluationBoard& board) : board_(board) {}
  // While the board goes away, the input shows the pattern it showed last.
  std::shared_ptr<IVideoSource> Source() const {
    std::lock_guard lock(mutex_);
    if (board_.EnterChipCall()) {
      last_ = board_.ActiveVideoSource();
      board_.LeaveChipCall();
    }
    return last_;
  }
  VideoStandard Standard() const override { return Source()->Standard(); }
  std::chrono::steady_clock::time_point Epoch() const override { return Source()->Epoch(); }
  void Picture(std::uint64_t n, VideoPicture& out) const override { Source()->Picture(n, out); }

 private:
  EvaluationBoard& board_;
  mutable std::mutex mutex_;  // guards last_
  mutable std::shared_ptr<IVideoSource> last_ = std::make_shared<TestPatternSource>(VideoStandard::Ntsc);
};

class EvaluationBoard::ChipVideoOutput : public IVideoSink {
 public:
  explicit ChipVideoOutput(EvaluationBoard& board) : board_(board) {}
  void Deliver(int chip, int videoMode, const VideoPicture& picture) override {
    if (!board_.EnterChipCall()) return;
    board_.DeliverOutput(chip, videoMode, picture);
    board_.LeaveChipCall();
  }

 private:
  EvaluationBoard& board_;
};

EvaluationBoard::EvaluationBoard(const BoardConfig& config, const ChipFactory& chipFactory)
    : config_(config), hd_(config.variant == BoardVariant::HdModule) {
  for (int i = 0; i < 2; ++i) {
    if (config_.chips[i].fitted && chipFactory) chips_[i] = chipFactory(i, config_.chips[i]);
    links_[i] = chips_[i].get();
  }
  if (config_.variant == BoardVariant::HdVariant) {
    auto input = MakeDevice(kHdInputDevice, "HD input device", config_);
    input->Poke(0, kHdInputIdentity);
    i2c_.AddDevice(std::move(input));
    i2c_.AddDevice(MakeDevice(kHdOutputDevice, "HD output device", config_));
  } else {
    i2c_.AddDevice(MakeDevice(config_.decoderAddress, "video decoder", config_));
    i2c_.AddDevice(MakeDevice(config_.encoderAddress, "video encoder", config_));
  }
  localBus_ = std::make_unique<LocalBus>(std::array<IChipLink*, 2>{chips_[0].get(), chips_[1].get()}, i2c_,
                                         hd_, config_.muxReadsBack);
  bridge_ = std::make_unique<Bridge>(
      *localBus_,
      [this] {
        for (IChipLink* chip : links_) {
          if (chip && chip->InterruptPending()) return true;
        }
        return false;
      },
      [this] { UpdateInterruptLine(); });
  for (int i = 0; i < 2; ++i) bridge_->Channel(i).SetStalled(config_.dmaStalls[i]);
  const auto epoch = std::chrono::steady_clock::now();
  for (auto standard :
       {VideoStandard::Ntsc, VideoStandard::Pal, VideoStandard::Hd1080i, VideoStandard::Hd720p})
    defaultSources_[static_cast<int>(standard)] = std::make_shared<TestPatternSource>(standard, epoch);
  sink_ = defaultSink_;
  // Both chips sit on the one pixel bus behind the multiplexer: one input for both, which is also what the
  // luma and chroma chips of a two-chip mode are genlocked on.
  const auto input = std::make_shared<ChipVideoInput>(*this);
  for (const auto& chip : chips_) {
    if (!chip) continue;
    chip->SetChangeListener([this] {
      if (!EnterChipCall()) return;
      OnChipChanged();
      LeaveChipCall();
    });
    chip->SetVideoInput(input);
    chip->SetVideoOutput(std::make_shared<ChipVideoOutput>(*this));
  }
  RegisterBoard(this);
}

EvaluationBoard::~EvaluationBoard() {
  UnregisterBoard(this);
  {
    std::unique_lock lock(chipCallMutex_);
    closing_ = true;
    chipCallsDone_.wait(lock, [&] { return chipCalls_ == 0; });
  }
  Detach();  // nothing reaches host memory or the line from here on
  for (const auto& chip : chips_) {
    if (!chip) continue;
    chip->SetChangeListener(nullptr);
    chip->SetVideoInput(nullptr);
    chip->SetVideoOutput(nullptr);
  }
  // The DMA workers go first (they call into the chips), then the chips (whose firmware threads may still
  // be inside a video call into the board), and only then the rest of the board.
  bridge_.reset();
  for (auto& chip : chips_) chip.reset();
}

std::uint32_t EvaluationBoard::WindowSize(std::size_t window) const {
  if (window == kBridgeWindow) return Bridge::kWindowSize;
  if (window == kBoardWindow) return LocalBus::kWindowSize;
  return 0;
}

std::uint32_t EvaluationBoard::ReadRegister(std::size_t window, std::uint32_t offset, unsigned width) {
  const std::uint32_t aligned = offset & ~3u;
  std::uint32_t dword = 0;
  if (window == kBridgeWindow) {
    dword = bridge_->ReadDword(aligned);
  } else if (window == kBoardWindow) {
    dword = aligned < LocalBus::kWindowSize ? localBus_->Read(aligned) : 0;
  }
  const std::uint32_t shifted = dword >> (8 * (offset & 3));
  return width >= 4 ? shifted : shifted & ((1u << (8 * width)) - 1);
}

void EvaluationBoard::WriteRegister(std::size_t window, std::uint32_t offset, std::uint32_t value,
                                    unsigned width) {
  const std::uint32_t aligned = offset & ~3u;
  const std::uint32_t shifted = value << (8 * (offset & 3));
  if (window == kBridgeWindow) {
    bridge_->WriteDword(aligned, shifted, ByteMask(offset, width));
  } else if (window == kBoardWindow && aligned < LocalBus::kWindowSize) {
    // The local bus carries whole words; a narrow write reaches the register as that word.
    localBus_->Write(aligned, width >= 4 ? value : shifted);
    for (int i = 0; i < 2; ++i) bridge_->Channel(i).NotifyLocalReady();
  }
  UpdateInterruptLine();
}

void EvaluationBoard::Attach(hw::IBusMemory* memory, hw::IInterruptLine* line) {
  bridge_->AttachBusMemory(memory);
  {
    std::lock_guard lock(lineMutex_);
    line_ = line;
    lineAsserted_ = false;
  }
  UpdateInterruptLine();
}

void EvaluationBoard::Detach() {
  bridge_->AttachBusMemory(nullptr);
  // Wait out a delivery in progress so that the line is not called after this returns.
  std::unique_lock lock(lineMutex_);
  lineIdle_.wait(lock, [&] { return !lineUpdating_; });
  line_ = nullptr;
  lineAsserted_ = false;
}

bool EvaluationBoard::InterruptAsserted() {
  return bridge_->InterruptAsserted();
}

std::uint64_t EvaluationBoard::CompletedChains(int channel) {
  return bridge_->Channel(channel).CompletedChains();
}

void EvaluationBoard::SetDmaStall(int channel, bool stalled) {
  bridge_->Channel(channel).SetStalled(stalled);
}

void EvaluationBoard::SetChipFaults(int chip, const ChipFaults& faults) {
  if (IChipLink* link = Chip(chip)) link->SetFaults(faults);
}

void EvaluationBoard::SetI2cAcknowledge(std::uint8_t address, bool acknowledges) {
  if (I2cDevice* device = i2c_.Device(address)) device->SetAcknowledges(acknowledges);
}

void EvaluationBoard::SetVideoSource(VideoInput input, std::shared_ptr<IVideoSource> source) {
  std::lock_guard lock(videoMutex_);
  (input == VideoInput::Hd ? hdSource_ : sdSource_) = std::move(source);
}

void EvaluationBoard::SetVideoSink(std::shared_ptr<IVideoSink> sink) {
  std::lock_guard lock(videoMutex_);
  sink_ = sink ? std::move(sink) : defaultSink_;
}

std::shared_ptr<IVideoSource> EvaluationBoard::ActiveVideoSource() {
  const bool hd = (localBus_->Multiplexer() & 0xF) == kMuxHdInput;
  // The standard the video chips digitize: the SD decoder's register 0 (high nibble 8 = PAL), or the HD
  // variant's input window (width 1280 = 720p; 287 lines = PAL).
  VideoStandard standard = hd ? config_.hdModuleInput : VideoStandard::Ntsc;
  if (I2cDevice* input = i2c_.Device(kHdInputDevice)) {
    if (hd && input->Peek(0x2A) == 0x05) standard = VideoStandard::Hd720p;
    if (!hd && input->Peek(0x2C) == 0x01) standard = VideoStandard::Pal;
  } else if (I2cDevice* decoder = i2c_.Device(config_.decoderAddress); decoder && !hd) {
    if (decoder->Peek(0x00) >> 4 == 0x8) standard = VideoStandard::Pal;  // the alternative decoder: NTSC
  }
  std::lock_guard lock(videoMutex_);
  const std::shared_ptr<IVideoSource>& chosen = hd ? hdSource_ : sdSource_;
  return chosen ? chosen : defaultSources_[static_cast<int>(standard)];
}

void EvaluationBoard::DeliverOutput(int chip, int videoMode, const VideoPicture& picture) {
  std::shared_ptr<IVideoSink> sink;
  {
    std::lock_guard lock(videoMutex_);
    sink = sink_;
  }
  sink->Deliver(chip, videoMode, picture);
  OnOutputFrame(chip);
}

void EvaluationBoard::OnOutputFrame(int chip) {
  constexpr std::uint32_t kSyncInterrupt = 0x800;
  if (chip < 0 || chip > 1 || !links_[chip]) return;
  if (hd_.Enabled()) links_[chip]->RaiseInterruptFlags(kSyncInterrupt);
}

bool EvaluationBoard::EnterChipCall() {
  std::lock_guard lock(chipCallMutex_);
  if (closing_) return false;
  ++chipCalls_;
  return true;
}

void EvaluationBoard::LeaveChipCall() {
  std::lock_guard lock(chipCallMutex_);
  if (--chipCalls_ == 0) chipCallsDone_.notify_all();
}

void EvaluationBoard::OnChipChanged() {
  for (int i = 0; i < 2; ++i) bridge_->Channel(i).NotifyLocalReady();
  UpdateInterruptLine();
  std::lock_guard lock(watchMutex_);
  if (watch_ != nullptr) watch_->Changed();
}

void EvaluationBoard::WatchRegisters(hw::IRegisterChanges* changes) {
  std::lock_guard lock(watchMutex_);
  watch_ = changes;
}

// Delivers the INTA level to the line before the register access or state change that called it returns,
// as a level-sensitive line follows the board's registers. A delivery in progress on another thread is waited
// for, then the level is looked at again: left to that thread, an access could return (an interrupt service
// routine's clear, say) while the line still showed the old level, and an interrupt that became active
// meanwhile would hide behind a level that seemed unchanged. Only a call from inside the line's own handler
// (on the delivering thread, reading and writing registers from within SetAsserted) is left to the delivery
// in progress, which looks at the level again before it finishes.
void EvaluationBoard::UpdateInterruptLine() {
  std::unique_lock lock(lineMutex_);
  if (lineUpdating_ && lineDeliverer_ == std::this_thread::get_id()) {
    lineRecheck_ = true;
    return;
  }
  lineIdle_.wait(lock, [&] { return !lineUpdating_; });
  lineUpdating_ = true;
  lineDeliverer_ = std::this_thread::get_id();
  do {
    lineRecheck_ = false;
    if (!line_) break;
    lock.unlock();
    const bool level = bridge_->InterruptAsserted();
    lock.lock();
    if (line_ && level != lineAsserted_) {
      lineAsserted_ = level;
      hw::IInterruptLine* line = line_;
      lock.unlock();
      line->SetAsserted(level);
      lock.lock();
    }
  } while (lineRecheck_);
  lineUpdating_ = false;
  lineDeliverer_ = std::thread::id();
  lineIdle_.notify_all();
}

}  // namespace board

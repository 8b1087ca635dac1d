#pragma once
// The simulated evaluation board as one PCI function: BAR0 is the bridge, BAR1 the board's local-bus
// registers, and one level-sensitive interrupt line. It owns its chips, the I2C bus with the video chips,
// the HD module and the bridge with its DMA channels. Its public observation and fault methods are the
// test view of the board.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Board/BoardConfig.h"
#include "Platform/Board/Bridge.h"
#include "Platform/Board/Chip/VideoSink.h"
#include "Platform/Board/Chip/VideoTypes.h"
#include "Platform/Board/ChipLink.h"
#include "Platform/Board/HdModule.h"
#include "Platform/Board/I2cController.h"
#include "Platform/Board/LocalBus.h"
#include "Platform/Hardware/DeviceModel.h"

namespace board {

// Builds the model of chip `index` as the configuration fits it.
using ChipFactory = std::function<std::unique_ptr<IChipLink>(int index, const ChipConfig& config)>;

class EvaluationBoard : public hw::IPciDevice {
 public:
  static constexpr std::size_t kBridgeWindow = 0;
  static constexpr std::size_t kBoardWindow = 1;

  // Chips that the configuration does not fit are left out, whatever the factory would build.
  EvaluationBoard(const BoardConfig& config, const ChipFactory& chipFactory);
  ~EvaluationBoard() override;

  // hw::IPciDevice
  std::size_t WindowCount() const override { return 2; }
  std::uint32_t WindowSize(std::size_t window) const override;
  std::uint32_t ReadRegister(std::size_t window, std::uint32_t offset, unsigned width) override;
  void WriteRegister(std::size_t window, std::uint32_t offset, std::uint32_t value, unsigned width) override;
  // The line gets SetAsserted calls from register accesses and from board threads (DMA done, chip
  // interrupts); a call may come re-entrantly from the line's own handler. Detach waits for a call in
  // progress to return, so it must not be called with a lock held that SetAsserted takes.
  void Attach(hw::IBusMemory* memory, hw::IInterruptLine* line) override;
  void Detach() override;
  // Told of the chips' own changes: a picture in an output port, input taken, a boot code.
  void WatchRegisters(hw::IRegisterChanges* changes) override;

  // Test view.
  const BoardConfig& Config() const { return config_; }
  IChipLink* Chip(int index) const { return index == 0 || index == 1 ? chips_[index].get() : nullptr; }
  I2cController& I2c() { return i2c_; }
  I2cDevice* I2cDeviceAt(std::uint8_t address) { return i2c_.Device(address); }
  const LocalBus& Registers() const { return *localBus_; }
  const HdModule& Hd() const { return hd_; }
  bool InterruptAsserted();
  std::uint64_t CompletedChains(int channel);
  void SetDmaStall(int channel, bool stalled);
  void SetChipFaults(int chip, const ChipFaults& faults);  // boot faults from the next start on
  void SetI2cAcknowledge(std::uint8_t address, bool acknowledges);

  // Video connectors. The SD input is what the video decoder digitizes, the HD input the SDI input (the HD
  // module's camera from the configuration, or what the HD variant's input device is set up for); the
  // multiplexer register 8 puts the HD input on both chips, any other value the SD input. Without a source
  // set, a test pattern in the standard the video chips are programmed for is on the connector. Every chip's
  // output goes to the output sink.
  enum class VideoInput { Sd, Hd };
  void SetVideoSource(VideoInput input, std::shared_ptr<IVideoSource> source);
  void SetVideoSink(std::shared_ptr<IVideoSink> sink);
  std::shared_ptr<VideoSink> DefaultVideoSink() const { return defaultSink_; }
  std::shared_ptr<IVideoSource> ActiveVideoSource();  // what the chips' video inputs see now

  // A chip has put out a picture on its video output: with the HD module enabled, its sync interrupt follows.
  void OnOutputFrame(int chip);

 private:
  class ChipVideoInput;
  class ChipVideoOutput;
  // Calls from the chips' own threads (change listener, video) run inside Enter/Leave, so that the
  // destructor can shut them out and wait for those in progress.
  bool EnterChipCall();
  void LeaveChipCall();
  void UpdateInterruptLine();
  void OnChipChanged();
  void DeliverOutput(int chip, int videoMode, const VideoPicture& picture);

  const BoardConfig config_;
  std::array<std::unique_ptr<IChipLink>, 2> chips_;
  std::array<IChipLink*, 2> links_{};  // the chips, fixed from construction (read by firmware threads)
  I2cController i2c_;
  HdModule hd_;
  std::unique_ptr<LocalBus> localBus_;
  std::unique_ptr<Bridge> bridge_;

  std::mutex watchMutex_;  // guards watch_; held while it is told
  hw::IRegisterChanges* watch_ = nullptr;

  std::mutex videoMutex_;                              // guards the connector members below
  std::shared_ptr<IVideoSource> sdSource_, hdSource_;  // set by tests; nullptr: the default pattern
  std::shared_ptr<IVideoSource> defaultSources_[4];    // by VideoStandard
  std::shared_ptr<IVideoSink> sink_;
  const std::shared_ptr<VideoSink> defaultSink_ = std::make_shared<VideoSink>();

  std::mutex chipCallMutex_;  // guards the two members below
  std::condition_variable chipCallsDone_;
  int chipCalls_ = 0;
  bool closing_ = false;

  std::mutex lineMutex_;  // guards the interrupt line and its delivery; never held while calling the line
  std::condition_variable lineIdle_;
  hw::IInterruptLine* line_ = nullptr;
  bool lineAsserted_ = false;
  bool lineUpdating_ = false;
  bool lineRecheck_ = false;
  std::thread::id lineDeliverer_;  // the thread of the delivery in progress
};

}  // namespace board

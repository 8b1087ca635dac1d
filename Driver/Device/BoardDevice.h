#pragma once
// The driver's object for one evaluation board: the two register windows, the interrupt and its deferred
// procedure call, the transfer engine, the board control register, the two codec chips and their ready
// events, the video path and the HD module, the status ring between interrupt and deferred procedure call,
// and the board state. The filters and pins reach the board only through the operations below.
//
// Chip owners: ConfigureChips stores the filter as the chip's owner; it is the ChipParameterOwner whose
// blocks the chip's parameter programming reads.

#include <atomic>
#include <functional>

#include "Driver/Base/SpinLock.h"
#include "Driver/Base/StreamingApi.h"
#include "Driver/Board/BoardControl.h"
#include "Driver/Board/ChipBootProtocol.h"
#include "Driver/Board/ChipParameterOwner.h"
#include "Driver/Board/CodecChip.h"
#include "Driver/Board/FirmwareSelector.h"
#include "Driver/Board/HdModule.h"
#include "Driver/Board/RegisterWindow.h"
#include "Driver/Board/StatusFifo.h"
#include "Driver/Board/VideoPath.h"
#include "Driver/Logic/BoardState.h"
#include "Driver/Transfer/TransferEngine.h"

namespace tressil {

class BoardDevice : public TransferHost {
 public:
  // Wait steps of DrainClones, and how many may pass without the oldest clone completing.
  static constexpr LONGLONG kDrainStep = -100000;  // 10 ms
  // A request ends within about 1.3 s of worker waits (claims, two header searches, the transfer, chip
  // restarts); 5 s leave room for a slow host.
  static constexpr ULONG kDrainStepsWithoutProgress = 500;

  BoardDevice();
  ~BoardDevice() override;
  BoardDevice(const BoardDevice&) = delete;
  BoardDevice& operator=(const BoardDevice&) = delete;

  static BoardDevice* FromKsDevice(PKSDEVICE device) {
    return device == nullptr ? nullptr : static_cast<BoardDevice*>(device->Context);
  }
  void SetKsObject(PKSDEVICE device) { ksDevice_ = device; }

  // PnP start with the start IRP's resource lists (first memory range window 0, second window 1, first
  // interrupt). Every failure leaves the device torn down.
  NTSTATUS Start(PIRP irp, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST raw);
  void Stop() { Teardown(); }
  void Teardown();
  bool Started() const { return started_; }

  // Operations for the filters and pins.
  LONG ClaimFunction(ULONG function);
  void ReleaseFunction(ULONG modeWord);
  NTSTATUS ConfigureChips(ULONG modeWord, ChipParameterOwner* filter);
  NTSTATUS RestartChips(ULONG modeWord) override;
  void StopChips(ULONG modeWord);
  void EnableInterruptsOfChips(ULONG modeWord) override;
  // After the pin has filled the clone's transfer request; false: refused (the pin deletes the clone).
  bool SubmitRequest(PKSPIN pin, PKSSTREAM_POINTER clone) { return engine_.QueueRequest(pin, clone); }
  void EnableQueue(ULONG modeWord) { engine_.EnableQueue(modeWord); }
  void DisableQueue(ULONG modeWord) { engine_.DisableQueue(modeWord); }
  // The chip's parameter programming; its result (the property handlers decide whether to report it).
  bool ProgramChip(LONG chip, bool live);
  void ReadChipRegisters(tChipRegisterBlock& block);
  void ReadChipMemory(tChipRegisterBlock& block);
  bool WriteChipMemory(const tChipRegisterBlock& block);
  void ReadHostBlock(LONG chip, ULONG (&copy)[ChipParameterOwner::kHostBlockWords]);
  // The chip's PLL, and the word stored in the driver's value of the board state (the caller saves them).
  void SetChipPll(LONG chip, ULONG word);
  bool I2cWrite(UCHAR device, UCHAR reg, UCHAR data) { return videoPath_.I2cWrite(device, reg, data); }
  bool I2cRead(UCHAR device, UCHAR reg, UCHAR& data) { return videoPath_.I2cRead(device, reg, data); }
  eBoardState GetBoardState() const { return state_; }
  // At run to pause: waits while the pin has a clone. STATUS_IO_TIMEOUT (an error, so that the class layer
  // does not step the pin) when the oldest clone has not completed within 5 s; the pin must then fail its
  // state change and keep its clones' frames.
  NTSTATUS DrainClones(PKSPIN pin);

  // TransferHost
  CodecChip& Chip(LONG index) override { return chips_[index & 1]; }
  void Synchronized(const std::function<void()>& change) override;

  TransferEngine& Engine() { return engine_; }
  // Whether the last after-boot programming of the chip succeeded (the chip was then signalled ready).
  bool BootProgrammingSucceeded(LONG chip) const { return bootProgrammed_[chip & 1]; }

 private:
  static BOOLEAN Isr(PKINTERRUPT interrupt, PVOID context);
  static void DpcEntry(PKDPC dpc, PVOID context, PVOID, PVOID);
  static BOOLEAN RunSynchronized(PVOID context);
  BOOLEAN ServiceInterrupt();
  void Dpc();
  NTSTATUS MapWindows(PCM_RESOURCE_LIST translated);
  NTSTATUS ConnectInterrupt(PCM_RESOURCE_LIST translated);
  ChipBootProtocol::Synchronized BootSynchronized();

  PKSDEVICE ksDevice_ = nullptr;
  RegisterWindow window0_;
  RegisterWindow window1_;
  std::atomic<PKINTERRUPT> interrupt_{nullptr};
  SpinLock unconnectedLock_;  // stands in for the interrupt lock while no interrupt is connected
  KDPC dpc_{};
  TransferEngine engine_;
  bool engineStarted_ = false;
  BoardControl control_;
  CodecChip chips_[2];
  KEVENT ready_[2];
  std::atomic<bool> bootProgrammed_[2] = {false, false};
  VideoPath videoPath_;
  HdModule hdModule_;
  FirmwareSelector firmware_;
  eBoardState state_ = kBoardStateNone;
  StatusFifo statusFifo_;
  bool started_ = false;
};

}  // namespace tressil

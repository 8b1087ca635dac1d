#pragma once
// The bridge's two DMA channels: claiming a channel and routing it to a chip and port slot, the
// scatter/gather descriptor chain built from a frame buffer's mappings, start and abort, and the helpers on
// the bridge's interrupt control register that the interrupt service routine, its deferred procedure call and
// the workers use.
//
// A channel is free while its done event is signalled: claiming consumes the signal, the deferred procedure
// call sets it when the chain is done (waking the worker, which consumes it again), and release sets it.

#include "Driver/Base/SpinLock.h"
#include "Driver/Base/StreamingApi.h"
#include "Driver/Board/RegisterWindow.h"
#include "Driver/Transfer/TransferHost.h"

namespace tressil {

class BridgeDma {
 public:
  static constexpr ULONG kChannels = 2;
  // Bridge registers (window 0).
  static constexpr ULONG kBigEndian = 0x0C;
  static constexpr ULONG kLocalSpace0 = 0x18;
  static constexpr ULONG kInterruptControl = 0x68;
  static constexpr ULONG kDmaMode[kChannels] = {0x80, 0x94};
  static constexpr ULONG kDmaSize[kChannels] = {0x8C, 0xA0};
  static constexpr ULONG kDmaDescriptor[kChannels] = {0x90, 0xA4};
  static constexpr ULONG kDmaCommand[kChannels] = {0xA8, 0xA9};
  static constexpr ULONG kDmaArbitration = 0xAC;
  // Routing registers (window 1).
  static constexpr ULONG kRouting[kChannels] = {0x604, 0x608};
  static constexpr ULONG kRoutingReleased = 0xFFFFFFFB;

  static constexpr ULONG kModeWord = 0x00021F43;
  static constexpr ULONG kInterruptsAtStart = 0x000C0900;
  static constexpr ULONG kPciInterruptEnable = 0x100;
  static constexpr ULONG kLocalInterruptEnable = 0x800;
  static constexpr ULONG kLocalInterruptActive = 0x8000;
  static constexpr ULONG kChannelInterruptEnable[kChannels] = {0x40000, 0x80000};
  static constexpr ULONG kChannelInterruptActive[kChannels] = {0x200000, 0x400000};
  static constexpr UCHAR kCommandStart = 3;
  static constexpr UCHAR kCommandAbort = 6;
  static constexpr UCHAR kCommandClearInterrupt = 8;
  static constexpr UCHAR kStatusEnable = 0x01;
  static constexpr UCHAR kStatusDone = 0x10;

  static constexpr ULONG kDescriptorBufferBytes = 43520;
  static constexpr ULONG kDescriptorBytes = 16;
  static constexpr LONGLONG kChannelWait = -100000;  // 10 ms
  static constexpr LONG kLocalInterrupt = -1;        // index of the local interrupt input

  // The channel's current transfer, set by the worker that claimed it.
  struct tChannelTransfer {
    LONG chip = -1;
    LONG slot = -1;
    PKSPIN pin = nullptr;
    ULONG length = 0;
    ULONG offset = 0;
  };

  BridgeDma() = default;
  ~BridgeDma();
  BridgeDma(const BridgeDma&) = delete;
  BridgeDma& operator=(const BridgeDma&) = delete;

  // The adapter (registered with the class driver), both channels' free and done events and descriptor
  // buffers, both routings
  // released and the bridge set up. 0 or 0xC0000001 (what was made stays for Shutdown).
  NTSTATUS Initialize(const RegisterWindow* window0, const RegisterWindow* window1, PKSDEVICE device,
                      TransferHost* host);
  void Shutdown();

  // Channel 0 or 1, or 0xC000000D for a chip outside 0..1 or a slot outside 0..3, or 0xC0000001 when no
  // channel frees within 10 ms.
  LONG AcquireChannel(LONG chip, LONG slot);
  // Channel c for chip c with slots[c]: 0 or 0xC0000001.
  NTSTATUS AcquireBothChannels(const LONG (&slots)[2]);
  // Builds the chain of the channel's current transfer and starts it; false leaves it unstarted.
  bool StartChain(ULONG channel);
  void ReleaseChannel(ULONG channel);
  tChannelTransfer& Transfer(ULONG channel) { return transfers_[channel]; }
  // Set by the deferred call at the channel's done interrupt; the worker that started the channel waits on
  // it. A channel's freedom has an event of its own, so that a worker waiting to claim a channel can never
  // take the done signal of a transfer still in progress on it.
  PKEVENT DoneEvent(ULONG channel) { return &done_[channel]; }

  bool IsChannelBusy(ULONG channel) const;
  void AbortChannel(ULONG channel);
  void ClearChannelInterrupt(ULONG channel) const;
  // The abort sequence of a transfer that did not end in time: only while the channel still runs.
  void AbortIfRunning(ULONG channel);

  // Synchronized with the interrupt: index 0 and 1 the channels, -1 the local interrupt input.
  void EnableChannelInterrupt(LONG index);
  void DisableChannelInterrupt(LONG index);

  // For the interrupt service routine and the deferred procedure call (control: the value just read).
  ULONG ReadInterruptControl() const { return window0_->Read32(kInterruptControl); }
  static bool IsChannelInterrupt(ULONG control, ULONG channel);
  static bool IsLocalInterrupt(ULONG control);
  void RewriteInterruptControl(ULONG control) const { window0_->Write32(kInterruptControl, control); }
  void WriteInterruptControl(ULONG value) const;
  void SignalChannelDone(ULONG channel);
  bool Usable() const { return window0_ != nullptr && window0_->Usable(); }

 private:
  struct tDescriptorBuffer {
    PUCHAR virtualAddress = nullptr;
    PHYSICAL_ADDRESS bus{};
    ULONG next = 0;  // next free descriptor
  };
  bool BuildChain(ULONG channel);
  void Route(ULONG channel, LONG chip, LONG slot);
  void ModifyInterruptControl(LONG index, bool enable);

  const RegisterWindow* window0_ = nullptr;
  const RegisterWindow* window1_ = nullptr;
  TransferHost* host_ = nullptr;
  SpinLock bridgeLock_;
  PDMA_ADAPTER adapter_ = nullptr;
  ULONG mapRegisters_ = 0;
  tDescriptorBuffer buffers_[kChannels];
  KEVENT free_[kChannels];  // signalled while the channel is free; a claim consumes it
  KEVENT done_[kChannels];
  bool eventsReady_ = false;
  tChannelTransfer transfers_[kChannels];
};

}  // namespace tressil

#include "Driver/Transfer/BridgeDma.h"

#include "Driver/Base/PollTimer.h"
#include "Driver/Transfer/DescriptorChain.h"

namespace tressil {
namespace {

constexpr ULONG kMaximumTransfer = 0x800000;
constexpr ULONG kMappingStride = 16;
constexpr ULONG kAbortPolls = 1000;

}  // namespace

BridgeDma::~BridgeDma() {
  Shutdown();
}

NTSTATUS BridgeDma::Initialize(const RegisterWindow* window0, const RegisterWindow* window1, PKSDEVICE device,
                               TransferHost* host) {
  if (window0 == nullptr || !window0->Usable() || device == nullptr || host == nullptr) {
    return STATUS_UNSUCCESSFUL;
  }
  DEVICE_DESCRIPTION description{};
  description.Version = DEVICE_DESCRIPTION_VERSION;
  description.Master = TRUE;
  description.ScatterGather = TRUE;
  description.DemandMode = TRUE;
  description.AutoInitialize = FALSE;
  description.Dma32BitAddresses = TRUE;
  description.IgnoreCount = FALSE;
  description.DmaChannel = 0;
  description.InterfaceType = PCIBus;
  description.DmaWidth = Width32Bits;
  description.DmaSpeed = Compatible;
  description.MaximumLength = kMaximumTransfer;
  adapter_ = IoGetDmaAdapter(device->PhysicalDeviceObject, &description, &mapRegisters_);
  if (adapter_ == nullptr) return STATUS_UNSUCCESSFUL;
  KsDeviceRegisterAdapterObject(device, adapter_, kMaximumTransfer, kMappingStride);
  for (ULONG c = 0; c < kChannels; ++c) {
    KeInitializeEvent(&free_[c], SynchronizationEvent, TRUE);
    KeInitializeEvent(&done_[c], SynchronizationEvent, FALSE);
  }
  eventsReady_ = true;
  for (tDescriptorBuffer& buffer : buffers_) {
    buffer.virtualAddress = static_cast<PUCHAR>(
        adapter_->DmaOperations->AllocateCommonBuffer(adapter_, kDescriptorBufferBytes, &buffer.bus, TRUE));
    if (buffer.virtualAddress == nullptr) return STATUS_UNSUCCESSFUL;
  }
  window0_ = window0;
  window1_ = window1;
  host_ = host;
  for (ULONG c = 0; c < kChannels; ++c) Route(c, -1, -1);
  KIRQL saved = bridgeLock_.Acquire(false);
  window0_->Write8(kBigEndian, 0xC0);
  window0_->Write32(kDmaArbitration, 0x0120000C);
  window0_->Write32(kLocalSpace0, 0x4A430143);
  bridgeLock_.Release(saved);
  return STATUS_SUCCESS;
}

void BridgeDma::Shutdown() {
  for (ULONG c = 0; c < kChannels; ++c) {
    if (window1_ != nullptr && window1_->Usable()) Route(c, -1, -1);
    tDescriptorBuffer& buffer = buffers_[c];
    if (buffer.virtualAddress != nullptr) {
      adapter_->DmaOperations->FreeCommonBuffer(adapter_, kDescriptorBufferBytes, buffer.bus,
                                                buffer.virtualAddress, TRUE);
      buffer = tDescriptorBuffer{};
    }
    transfers_[c] = tChannelTransfer{};
  }
  eventsReady_ = false;
  if (adapter_ != nullptr) {
    adapter_->DmaOperations->PutDmaAdapter(adapter_);
    adapter_ = nullptr;
  }
  window0_ = nullptr;
  window1_ = nullptr;
}

void BridgeDma::Route(ULONG channel, LONG chip, LONG slot) {
  if (window1_ == nullptr || !window1_->Usable()) return;
  window1_->Write32(kRouting[channel], DescriptorChain::RoutingValue(chip, slot));
}

LONG BridgeDma::AcquireChannel(LONG chip, LONG slot) {
  if (chip < 0 || chip > 1 || slot < 0 || slot > 3) return STATUS_INVALID_PARAMETER;
  if (!eventsReady_) return STATUS_UNSUCCESSFUL;
  PVOID objects[kChannels] = {&free_[0], &free_[1]};
  KWAIT_BLOCK blocks[kChannels];
  LARGE_INTEGER timeout{};
  timeout.QuadPart = kChannelWait;
  const NTSTATUS status =
      KeWaitForMultipleObjects(kChannels, objects, WaitAny, Executive, KernelMode, FALSE, &timeout, blocks);
  if (status < STATUS_WAIT_0 || status >= STATUS_WAIT_0 + static_cast<NTSTATUS>(kChannels)) {
    return STATUS_UNSUCCESSFUL;
  }
  const ULONG channel = static_cast<ULONG>(status - STATUS_WAIT_0);
  // A done interrupt of an earlier, aborted transfer may have come after its release.
  KeClearEvent(&done_[channel]);
  Route(channel, chip, slot);
  return static_cast<LONG>(channel);
}

NTSTATUS BridgeDma::AcquireBothChannels(const LONG (&slots)[2]) {
  if (!eventsReady_) return STATUS_UNSUCCESSFUL;
  PVOID objects[kChannels] = {&free_[0], &free_[1]};
  KWAIT_BLOCK blocks[kChannels];
  LARGE_INTEGER timeout{};
  timeout.QuadPart = kChannelWait;
  const NTSTATUS status =
      KeWaitForMultipleObjects(kChannels, objects, WaitAll, Executive, KernelMode, FALSE, &timeout, blocks);
  if (status != STATUS_WAIT_0) return STATUS_UNSUCCESSFUL;
  KeClearEvent(&done_[0]);
  KeClearEvent(&done_[1]);
  Route(0, 0, slots[0]);
  Route(1, 1, slots[1]);
  return STATUS_SUCCESS;
}

bool BridgeDma::BuildChain(ULONG channel) {
  const tChannelTransfer& transfer = transfers_[channel];
  if (transfer.pin == nullptr) return false;
  PKSSTREAM_POINTER clone = KsPinGetFirstCloneStreamPointer(transfer.pin);
  if (clone == nullptr) return false;
  const bool boardToHost = transfer.pin->DataFlow == KSPIN_DATAFLOW_OUT;
  const KSSTREAM_POINTER_OFFSET& offset = boardToHost ? clone->OffsetOut : clone->OffsetIn;
  // Each descriptor is written whole and the engine stops at the terminator: what lies past it is never read.
  tDescriptorBuffer& buffer = buffers_[channel];
  return DescriptorChain::Build(buffer.virtualAddress, buffer.bus.LowPart, offset.Mappings, offset.Remaining,
                                transfer.offset, transfer.length, boardToHost, buffer.next);
}

bool BridgeDma::StartChain(ULONG channel) {
  if (channel >= kChannels || buffers_[channel].virtualAddress == nullptr || !BuildChain(channel))
    return false;
  const bool boardToHost = transfers_[channel].pin->DataFlow == KSPIN_DATAFLOW_OUT;
  const KIRQL saved = bridgeLock_.Acquire(false);
  window0_->Write32(kDmaMode[channel], kModeWord);
  window0_->Write32(kDmaSize[channel], 0);
  window0_->Write32(kDmaDescriptor[channel], buffers_[channel].bus.LowPart | (boardToHost ? 9u : 1u));
  window0_->Write8(kDmaCommand[channel], kCommandStart);
  bridgeLock_.Release(saved);
  return true;
}

void BridgeDma::ReleaseChannel(ULONG channel) {
  if (channel >= kChannels) return;
  Route(channel, -1, -1);
  transfers_[channel] = tChannelTransfer{};
  if (eventsReady_) KeSetEvent(&free_[channel], 0, FALSE);
}

bool BridgeDma::IsChannelBusy(ULONG channel) const {
  if (!Usable() || channel >= kChannels) return false;
  const UCHAR status = window0_->Read8(kDmaCommand[channel]);
  return (status & kStatusEnable) != 0 && (status & kStatusDone) == 0;
}

void BridgeDma::AbortChannel(ULONG channel) {
  if (!Usable() || channel >= kChannels) return;
  const KIRQL saved = bridgeLock_.Acquire(false);
  window0_->Write8(kDmaCommand[channel], kCommandAbort);
  PollTimer timer(kAbortPolls, 1);
  while ((window0_->Read8(kDmaCommand[channel]) & kStatusDone) == 0 && timer.Wait()) {
  }
  bridgeLock_.Release(saved);
}

void BridgeDma::ClearChannelInterrupt(ULONG channel) const {
  if (Usable() && channel < kChannels) window0_->Write8(kDmaCommand[channel], kCommandClearInterrupt);
}

void BridgeDma::AbortIfRunning(ULONG channel) {
  if (!IsChannelBusy(channel)) return;
  DisableChannelInterrupt(static_cast<LONG>(channel));
  AbortChannel(channel);
  ClearChannelInterrupt(channel);
  EnableChannelInterrupt(static_cast<LONG>(channel));
}

void BridgeDma::ModifyInterruptControl(LONG index, bool enable) {
  ULONG bit = 0;
  if (index == 0 || index == 1)
    bit = kChannelInterruptEnable[index];
  else if (index == kLocalInterrupt)
    bit = kLocalInterruptEnable;
  if (bit == 0 || !Usable() || host_ == nullptr) return;
  const RegisterWindow* window = window0_;
  host_->Synchronized([window, bit, enable] {
    const ULONG value = window->Read32(kInterruptControl);
    window->Write32(kInterruptControl, enable ? value | bit : value & ~bit);
  });
}

void BridgeDma::EnableChannelInterrupt(LONG index) {
  ModifyInterruptControl(index, true);
}

void BridgeDma::DisableChannelInterrupt(LONG index) {
  ModifyInterruptControl(index, false);
}

bool BridgeDma::IsChannelInterrupt(ULONG control, ULONG channel) {
  if (channel >= kChannels) return false;
  const ULONG bits =
      kPciInterruptEnable | kChannelInterruptEnable[channel] | kChannelInterruptActive[channel];
  return (control & bits) == bits;
}

bool BridgeDma::IsLocalInterrupt(ULONG control) {
  const ULONG bits = kPciInterruptEnable | kLocalInterruptEnable | kLocalInterruptActive;
  return (control & bits) == bits;
}

void BridgeDma::WriteInterruptControl(ULONG value) const {
  if (Usable()) window0_->Write32(kInterruptControl, value);
}

void BridgeDma::SignalChannelDone(ULONG channel) {
  if (channel < kChannels && eventsReady_) KeSetEvent(&done_[channel], 0, FALSE);
}

}  // namespace tressil

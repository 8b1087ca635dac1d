/*
 * Routes register accesses either to the two DMA channels or to a stored register array, and works
 * out the PCI interrupt level from both. Interrupt state is computed at each read and never
 * stored, so it cannot go stale. The mutex covers just the array; channels and callbacks are
 * called without it.
 */
#include "Platform/Board/Bridge.h"

namespace board {

namespace {
// These bits report live state: writes leave them out and reads fill them in.
constexpr std::uint32_t kIntCsrReadOnly =
    Bridge::kLocalInterruptActive | Bridge::kDmaInterruptActive[0] | Bridge::kDmaInterruptActive[1];
// Takes the masked bits from value and the rest from old: 0x1234 with value 0xFFFF and mask 0xFF
// gives 0x12FF.
std::uint32_t Merge(std::uint32_t old, std::uint32_t value, std::uint32_t mask) {
  return (old & ~mask) | (value & mask);
}
}  // namespace

Bridge::Bridge(IDmaLocalBus& localBus, std::function<bool()> localInterrupt,
               std::function<void()> interruptChanged)
    : localInterrupt_(std::move(localInterrupt)) {
  for (int i = 0; i < 2; ++i) channels_[i] = std::make_unique<DmaChannel>(i, localBus, interruptChanged);
}

std::uint32_t Bridge::IntCsr() {
  std::uint32_t value;
  {
    std::lock_guard lock(mutex_);
    value = registers_[kIntCsr / 4] & ~kIntCsrReadOnly;
  }
  // Called after the lock is released, because the callback runs code outside the bridge.
  if (localInterrupt_()) value |= kLocalInterruptActive;
  for (int i = 0; i < 2; ++i) {
    if (channels_[i]->InterruptActive()) value |= kDmaInterruptActive[i];
  }
  return value;
}

bool Bridge::InterruptAsserted() {
  const std::uint32_t csr = IntCsr();
  // The PCI enable gates every source; below it, each source needs its own enable bit too.
  if (!(csr & kPciInterruptEnable)) return false;
  if ((csr & kLocalInterruptEnable) && (csr & kLocalInterruptActive)) return true;
  for (int i = 0; i < 2; ++i) {
    // A channel must in addition be set in its mode register to interrupt towards PCI.
    if ((csr & kDmaInterruptEnable[i]) && (csr & kDmaInterruptActive[i]) &&
        (channels_[i]->Mode() & DmaChannel::kModeInterruptToPci))
      return true;
  }
  return false;
}

std::uint32_t Bridge::ReadDword(std::uint32_t offset) {
  if (offset == kIntCsr) return IntCsr();
  if (offset == kDmaCsr)
    return channels_[0]->CommandStatus() | std::uint32_t{channels_[1]->CommandStatus()} << 8;
  for (int i = 0; i < 2; ++i) {
    if (offset == kDmaMode[i]) return channels_[i]->Mode();
    if (offset == kDmaSize[i]) return channels_[i]->Size();
    if (offset == kDmaDescriptor[i]) return channels_[i]->DescriptorPointer();
  }
  std::lock_guard lock(mutex_);
  return offset < kWindowSize ? registers_[offset / 4] : 0;
}

void Bridge::WriteDword(std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask) {
  if (offset >= kWindowSize) return;
  if (offset == kDmaCsr) {
    for (int i = 0; i < 2; ++i) {
      // Each channel has its own byte, and an untouched one must not reach its channel: a command
      // write acts, so rewriting the old value would not be neutral.
      if (byteMask & (0xFFu << (8 * i)))
        channels_[i]->WriteCommandStatus(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return;
  }
  for (int i = 0; i < 2; ++i) {
    // A narrow write is completed with the channel's current value before it is passed on.
    if (offset == kDmaMode[i]) return channels_[i]->SetMode(Merge(channels_[i]->Mode(), value, byteMask));
    if (offset == kDmaSize[i]) return channels_[i]->SetSize(Merge(channels_[i]->Size(), value, byteMask));
    if (offset == kDmaDescriptor[i])
      return channels_[i]->SetDescriptorPointer(Merge(channels_[i]->DescriptorPointer(), value, byteMask));
  }
  std::uint32_t stored;
  {
    std::lock_guard lock(mutex_);
    std::uint32_t mask = byteMask;
    if (offset == kIntCsr) mask &= ~kIntCsrReadOnly;
    stored = registers_[offset / 4] = Merge(registers_[offset / 4], value, mask);
  }
  if (offset == kBigEnd) {
    // Uses the merged value, so a write to other bytes of the register leaves the byte order as it
    // was.
    for (int i = 0; i < 2; ++i) channels_[i]->SetBigEndian((stored & kBigEndDma[i]) != 0);
  }
}

void Bridge::AttachBusMemory(hw::IBusMemory* memory) {
  for (auto& channel : channels_) channel->SetBusMemory(memory);
}

}  // namespace board

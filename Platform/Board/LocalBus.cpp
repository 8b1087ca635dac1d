/*
 * Decodes local-bus offsets by range: chip blocks first, then the I2C controller and the HD
 * module, and last the board's own latches. Only those latches are under mutex_; calls into chips,
 * the I2C controller and the HD module run without it. The routing latches written here also pick
 * the chip and slot for each DMA transfer.
 */
#include "Platform/Board/LocalBus.h"

#include "Platform/Base/Locked.h"

namespace board {

LocalBus::LocalBus(std::array<IChipLink*, 2> chips, I2cController& i2c, HdModule& hd, bool muxReadsBack)
    : chips_(chips), i2c_(i2c), hd_(hd), muxReadsBack_(muxReadsBack) {}

std::uint32_t LocalBus::Read(std::uint32_t offset) {
  if (offset < 2 * kChipBlock) {
    IChipLink* chip = chips_[offset / kChipBlock];
    const std::uint32_t reg = offset % kChipBlock;
    // Offset 0x13C gives chip 1, register 0x3C; 0x140 is past the chip's registers and reads 0.
    return chip && reg < kChipRegisters ? chip->ReadHostRegister(reg) : 0;
  }
  if (offset >= I2cController::kRegisterNumber && offset <= I2cController::kDeviceAddress)
    return i2c_.Read(offset);
  if (offset >= HdModule::kPresence[0] && offset <= HdModule::kControl) return hd_.Read(offset);
  std::lock_guard lock(mutex_);
  switch (offset) {
    case kBoardControl:
      return boardControl_;
    case kRouting[0]:
      return routing_[0];
    case kRouting[1]:
      return routing_[1];
    // With a broken latch a written 8 reads back as 0, while Multiplexer() still returns 8, so the
    // video selection follows the written value.
    case kMultiplexer:
      // A broken latch loses the top line of the multiplexer value.
      return muxReadsBack_ ? multiplexer_ : multiplexer_ & 0x7;
    default:
      return 0;
  }
}

void LocalBus::Write(std::uint32_t offset, std::uint32_t value) {
  if (offset < 2 * kChipBlock) {
    IChipLink* chip = chips_[offset / kChipBlock];
    const std::uint32_t reg = offset % kChipBlock;
    if (chip && reg < kChipRegisters) chip->WriteHostRegister(reg, value);
    return;
  }
  if (offset >= I2cController::kRegisterNumber && offset <= I2cController::kDeviceAddress) {
    i2c_.Write(offset, value);
    return;
  }
  if (offset >= HdModule::kPresence[0] && offset <= HdModule::kControl) {
    hd_.Write(offset, value);
    return;
  }
  std::unique_lock lock(mutex_);
  switch (offset) {
    case kBoardControl: {
      // Compares with the old latch, so it must come before the assignment: 0x100 then 0 resets
      // the chips, a second 0 does not.
      const bool reset = (boardControl_ & kChipResetLine) && !(value & kChipResetLine);
      boardControl_ = value;
      boardControlWrites_.push_back(value);
      // Reset runs unlocked because a chip's video input call can end in Multiplexer(), which
      // takes this mutex.
      lock.unlock();
      if (reset) {
        for (IChipLink* chip : chips_) {
          if (chip) chip->Reset();
        }
      }
      break;
    }
    case kRouting[0]:
      routing_[0] = value;
      break;
    case kRouting[1]:
      routing_[1] = value;
      break;
    case kMultiplexer:
      multiplexer_ = value & 0xF;
      multiplexerWrites_.push_back(multiplexer_);
      break;
    default:
      break;
  }
}

LocalBus::Route LocalBus::RouteOf(int channel) const {
  std::lock_guard lock(mutex_);
  const std::uint32_t routing = routing_[channel];
  // The initial 0xFFFFFFFB has bit 2 clear, so a channel stays unrouted until the host writes its
  // register. A value of 6 routes to chip 1, slot 0.
  if (!(routing & kRouteEnable)) return {};
  return {chips_[(routing >> 1) & 1], static_cast<int>(routing & 1)};
}

std::size_t LocalBus::PullDmaWords(int channel, std::uint32_t* words, std::size_t maxWords) {
  // The route is a copy taken under the lock; a routing write during the transfer counts from the
  // next call.
  const Route route = RouteOf(channel);
  return route.chip ? route.chip->PullDmaWords(route.slot, words, maxWords) : 0;
}

std::size_t LocalBus::PushDmaWords(int channel, const std::uint32_t* words, std::size_t count) {
  const Route route = RouteOf(channel);
  return route.chip ? route.chip->PushDmaWords(route.slot, words, count) : 0;
}

std::uint32_t LocalBus::BoardControl() const {
  return ztc::LockedRead(mutex_, boardControl_);
}

std::vector<std::uint32_t> LocalBus::BoardControlWrites() const {
  return ztc::LockedRead(mutex_, boardControlWrites_);
}

std::uint32_t LocalBus::Multiplexer() const {
  return ztc::LockedRead(mutex_, multiplexer_);
}

std::vector<std::uint32_t> LocalBus::MultiplexerWrites() const {
  return ztc::LockedRead(mutex_, multiplexerWrites_);
}

std::uint32_t LocalBus::Routing(int channel) const {
  return ztc::LockedRead(mutex_, routing_[channel]);
}

}  // namespace board

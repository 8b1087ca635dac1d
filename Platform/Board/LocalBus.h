#pragma once
// The board's register window (BAR1) on the bridge's local bus, decoded in one place:
//   0x000-0x0FF chip 0 host interface, 0x100-0x1FF chip 1 (registers 0x00-0x3C; an unfitted chip reads 0)
//   0x200-0x20C I2C controller
//   0x600 board control register, 0x604 / 0x608 DMA channel 0 / 1 routing, 0x60C video multiplexer
//   0x700-0x70C HD module
// Board control bit 8 is the codec chips' reset line (low = reset): a falling edge resets both chips. The
// other control lines are latched and logged. Other offsets read 0 and ignore writes. The routing registers
// also steer the bridge's DMA channels: bit 2 enables, bit 1 selects the chip and bit 0 its port slot.

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Platform/Board/ChipLink.h"
#include "Platform/Board/DmaLocalBus.h"
#include "Platform/Board/HdModule.h"
#include "Platform/Board/I2cController.h"

namespace board {

class LocalBus : public IDmaLocalBus {
 public:
  static constexpr std::uint32_t kWindowSize = 0x800;
  static constexpr std::uint32_t kChipBlock = 0x100;
  static constexpr std::uint32_t kChipRegisters = 0x40;
  static constexpr std::uint32_t kBoardControl = 0x600;
  static constexpr std::uint32_t kRouting[2] = {0x604, 0x608};
  static constexpr std::uint32_t kMultiplexer = 0x60C;
  static constexpr std::uint32_t kRouteEnable = 1u << 2;
  static constexpr std::uint32_t kChipResetLine = 1u << 8;

  // chips[i] is nullptr when chip i is not fitted. muxReadsBack false models a broken multiplexer latch.
  LocalBus(std::array<IChipLink*, 2> chips, I2cController& i2c, HdModule& hd, bool muxReadsBack);

  std::uint32_t Read(std::uint32_t offset);  // aligned 32-bit access
  void Write(std::uint32_t offset, std::uint32_t value);

  std::size_t PullDmaWords(int channel, std::uint32_t* words, std::size_t maxWords) override;
  std::size_t PushDmaWords(int channel, const std::uint32_t* words, std::size_t count) override;

  // Observation for tests: the latched values and every value written, in order.
  std::uint32_t BoardControl() const;
  std::vector<std::uint32_t> BoardControlWrites() const;
  std::uint32_t Multiplexer() const;
  std::vector<std::uint32_t> MultiplexerWrites() const;
  std::uint32_t Routing(int channel) const;

 private:
  struct Route {
    IChipLink* chip = nullptr;
    int slot = 0;
  };
  Route RouteOf(int channel) const;

  const std::array<IChipLink*, 2> chips_;
  I2cController& i2c_;
  HdModule& hd_;
  const bool muxReadsBack_;
  mutable std::mutex mutex_;  // guards the registers below
  std::uint32_t boardControl_ = kChipResetLine;
  std::array<std::uint32_t, 2> routing_ = {0xFFFFFFFBu, 0xFFFFFFFBu};
  std::uint32_t multiplexer_ = 0;
  std::vector<std::uint32_t> boardControlWrites_;
  std::vector<std::uint32_t> multiplexerWrites_;
};

}  // namespace board

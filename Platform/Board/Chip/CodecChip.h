#pragma once
// Device model of one ZTC740 codec chip as the board's local bus sees it: the host interface registers at
// BAR1 + 0x100 x c, the internal memory behind the indirect address/data pair, four FIFO data ports with
// two DMA port slots, the interrupt output, the pixel interface (video in from the multiplexer, video out
// to the video encoder chip) and the firmware run-time that runs the loaded encoder or decoder image on its
// own thread after a start.
//
// Threads: every method may be called from any thread. The change listener is called without any of the
// chip's locks held (it may read the chip back), from the caller's thread or from the firmware thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Board/Chip/VideoTypes.h"

namespace board {

// Host interface register offsets (32-bit accesses).
namespace chipreg {
constexpr std::uint32_t kDataPort0 = 0x00;  // ports 1-3 at 0x04, 0x08, 0x0C
constexpr std::uint32_t kInterruptEnable = 0x14;
constexpr std::uint32_t kInterruptFlags = 0x18;  // write 1 to clear
constexpr std::uint32_t kSoftwareInterruptCode = 0x1C;
constexpr std::uint32_t kBusMode = 0x20;
constexpr std::uint32_t kMiscMode = 0x24;
constexpr std::uint32_t kIndirectAddress = 0x2C;
constexpr std::uint32_t kIndirectData = 0x30;
constexpr std::uint32_t kBootMode = 0x34;
constexpr std::uint32_t kPllHigh = 0x38;
constexpr std::uint32_t kPllLow = 0x3C;
}  // namespace chipreg

// Interrupt flag bits.
constexpr std::uint32_t kChipInterruptBoot = 0x400;    // software interrupt (boot complete)
constexpr std::uint32_t kChipInterruptHdSync = 0x800;  // HD module sync, raised from outside

// Boot-complete codes in the software interrupt code register.
constexpr std::uint32_t kBootCodeEncoder = 0xFF82;
constexpr std::uint32_t kBootCodeDecoder = 0xFFA2;
constexpr std::uint32_t kBootCodeAny = 0xFF10;  // accepted by the driver for either firmware
constexpr std::uint32_t kBootCodeEither = 0xFF10;

struct CodecChipConfig {
  int index = 0;                    // chip 0 or 1 on the board
  std::uint32_t revision = 0x0001;  // reads in the high 16 bits of internal 0xFFFF14F4
  bool present = true;              // an absent chip reads 0 everywhere and ignores writes
  int fifoPortWords = 256;          // depth of the register-visible part of a port; whole fields queue behind
  int encoderThreads = 0;  // OpenJPEG threads of a picture coded from memory or decoded; 0 = one per core
  int codingEngines = 8;   // pictures the encoder codes at once (live video), one thread each
  // The encoder codes the first picture of its settings and size only and sends that code-stream (behind
  // each picture's own header) for the later ones: for measures of the host side without the coding load.
  bool reuseCodeStreams = false;
};

// Fault switches a test sets to see the failures the driver must handle.
struct CodecChipFaults {
  bool doesNotBoot = false;      // a start runs no firmware: no code, no interrupt
  bool bootsLate = false;        // the boot code comes after 400 ms, past the driver's 150 ms
  bool wrongBootCode = false;    // encoder firmware reports the decoder code and the decoder the encoder one
  bool cutsPixelOutput = false;  // each picture written to the pixel port lacks its last 60 words
  bool anyBootCode = false;      // either firmware reports 0xFF10
  bool refusesInput = false;     // the input ports take no words: a host-to-board transfer stalls
  // Nonzero: the encoder sends this many bytes (whole words) in place of each code-stream, byte i being
  // PayloadPatternByte(i), so that a test can choose the payload size and check every byte of it.
  std::uint32_t payloadBytes = 0;
};

// Byte i of the payload an encoder sends under CodecChipFaults::payloadBytes: a count modulo a prime, so
// that a word moved to another place in the payload reads differently.
constexpr std::uint8_t PayloadPatternByte(std::size_t i) {
  return static_cast<std::uint8_t>(i % 251);
}

struct CodecChipStatistics {
  std::uint64_t boots = 0;            // starts that ran firmware to its boot code
  std::uint64_t picturesEncoded = 0;  // fields or frames written to port 1
  std::uint64_t picturesDropped = 0;  // encoded but not queued because port 1 was full, or skipped when late
  std::uint64_t picturesDecoded = 0;
  std::uint64_t decodeErrors = 0;
  // Words the host took out of the output ports: through the data port registers (programmed I/O) and by
  // DMA through a port slot.
  std::uint64_t wordsReadByPio = 0;
  std::uint64_t wordsReadByDma = 0;
  double codecSeconds = 0;  // time spent inside OpenJPEG
  double busySeconds = 0;   // time the firmware spent on pictures (codec included)
};

class CodecChip {
 public:
  explicit CodecChip(const CodecChipConfig& config);
  ~CodecChip();
  CodecChip(const CodecChip&) = delete;
  CodecChip& operator=(const CodecChip&) = delete;

  int Index() const;

  // Host interface register at offset 0x00-0x3C of the chip's block.
  std::uint32_t ReadHostRegister(std::uint32_t offset);
  void WriteHostRegister(std::uint32_t offset, std::uint32_t value);

  // DMA through port slot 0 or 1 (the port comes from the slot's control word). Each call moves as many
  // words as the port has ready (words to read, room to write), at most the count given, and returns the
  // number moved: 0 while the slot is closed or the port has nothing ready, which stalls a demand-mode
  // channel. Words are the chip's 32-bit values; byte order on the host side is the bridge's business.
  std::size_t PullDmaWords(int slot, std::uint32_t* words, std::size_t maxWords);
  std::size_t PushDmaWords(int slot, const std::uint32_t* words, std::size_t count);
  bool SlotOpen(int slot);
  bool SlotHasData(int slot);  // open, and its port has words for the host
  bool SlotHasRoom(int slot);  // open, and its port takes words from the host

  // Interrupt output: (interrupt enable & interrupt flags) != 0.
  bool InterruptPending();
  // Sets flag bits from outside the chip (the HD module's sync, 0x800).
  void RaiseInterruptFlags(std::uint32_t mask);

  // Called when the interrupt output or a slot's readiness may have changed.
  void SetChangeListener(std::function<void()> listener);

  // Pixel interface: the source the multiplexer connects to this chip's video input (nullptr: none), and the
  // sink its video output feeds (nullptr: none).
  void SetVideoInput(std::shared_ptr<IVideoSource> source);
  void SetVideoOutput(std::shared_ptr<IVideoSink> sink);

  // Power-on reset (a board reset line): halts the firmware, clears registers, FIFOs and memory.
  void Reset();

  void SetFaults(const CodecChipFaults& faults);
  CodecChipStatistics Statistics() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace board

#pragma once
// What a firmware run sees of its chip: memory, the input streams and output queues of the data ports, the
// pixel interface, the interrupt for the boot code, and its own stop request. Every call is a no-op (or
// reports stop) once the run was halted, so a run that is still finishing a picture cannot disturb the chip.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Board/Chip/CodecChip.h"

namespace board {

class CodeStreamCache;

class FirmwareHost {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~FirmwareHost() = default;

  virtual int ChipIndex() const = 0;
  virtual int CodecThreads() const = 0;
  virtual int CodingEngines() const = 0;  // pictures the encoder may code at once
  // The chip's kept code-streams when it reuses them (CodecChipConfig::reuseCodeStreams), else null.
  virtual CodeStreamCache* CodeStreams() = 0;
  virtual bool Stopping() const = 0;
  // Sleeps until the deadline, new input or a stop request; false when the run must stop.
  virtual bool WaitUntil(Clock::time_point deadline) = 0;

  virtual void PostBootCode(std::uint32_t code) = 0;  // code register, then interrupt flag 0x400
  virtual bool FaultWrongBootCode() const = 0;
  virtual bool FaultBootsLate() const = 0;
  virtual std::uint32_t FaultPayloadBytes() const = 0;  // CodecChipFaults::payloadBytes

  virtual std::uint32_t ReadWord(std::uint32_t address) = 0;
  virtual void WriteWord(std::uint32_t address, std::uint32_t value) = 0;
  virtual std::vector<std::uint8_t> ReadBytes(std::uint32_t address, std::size_t count) = 0;
  // Encoder mailbox (the handshake word): enables the chip's consumption of the driver's handshake writes,
  // and consumes pending bits when the host has not written the records for a while.
  virtual void EnableMailbox() = 0;
  virtual void ServiceMailbox() = 0;
  // When the host last read or wrote the parameter records.
  virtual Clock::time_point LastRecordAccess() = 0;

  // Input stream of a port (host-to-board words). Takes at most max words, stopping at the next transfer
  // end; boundary tells whether the words taken reach it (it is then consumed). Words that stand after a
  // transfer end are not taken before it is.
  virtual std::size_t TakeInput(int port, std::uint32_t* words, std::size_t max, bool& boundary) = 0;
  virtual std::size_t InputAvailable(int port) = 0;  // words before the next transfer end (or all)
  virtual Clock::time_point LastInputTime(int port) = 0;

  // Appends one picture's words to a port's output queue; when the queue already holds its limit of
  // pictures, the oldest picture the host has not begun to read is dropped. False when the run was halted.
  virtual bool PushOutput(int port, std::vector<std::uint32_t>&& words) = 0;
  virtual std::size_t OutputPictures(int port) = 0;

  virtual std::shared_ptr<IVideoSource> VideoInput() = 0;
  virtual std::shared_ptr<IVideoSink> VideoOutput() = 0;

  virtual void CountEncoded(double codecSeconds, double busySeconds) = 0;
  virtual void CountDropped(std::uint64_t pictures) = 0;
  virtual void CountDecoded(bool ok, double codecSeconds, double busySeconds) = 0;
};

// The firmware programs; each returns when its run is stopped.
void RunEncoderFirmware(FirmwareHost& host, bool combinedRecord);
void RunDecoderFirmware(FirmwareHost& host);

}  // namespace board

/*
 * Declares the link that owns one CodecChip and presents it to the board as an IChipLink. Board
 * code uses the interface, while code that needs the model itself goes through Chip().
 */
#pragma once
// Puts the codec chip model on the board's local bus.

#include <memory>

#include "Platform/Board/BoardConfig.h"
#include "Platform/Board/Chip/CodecChip.h"
#include "Platform/Board/ChipLink.h"

namespace board {

class CodecChipLink : public IChipLink {
 public:
  CodecChipLink(int index, const ChipConfig& config);
  ~CodecChipLink() override;

  // The reference is valid only as long as this link lives.
  CodecChip& Chip() { return *chip_; }

  std::uint32_t ReadHostRegister(std::uint32_t offset) override;
  void WriteHostRegister(std::uint32_t offset, std::uint32_t value) override;
  std::size_t PullDmaWords(int slot, std::uint32_t* words, std::size_t maxWords) override;
  std::size_t PushDmaWords(int slot, const std::uint32_t* words, std::size_t count) override;
  bool InterruptPending() override;
  void RaiseInterruptFlags(std::uint32_t mask) override;
  void SetChangeListener(std::function<void()> listener) override;
  void SetFaults(const ChipFaults& faults) override;
  void Reset() override;
  void SetVideoInput(std::shared_ptr<IVideoSource> source) override;
  void SetVideoOutput(std::shared_ptr<IVideoSink> sink) override;

 private:
  // Created in the constructor and not replaced afterwards, so the methods use it without a null
  // check.
  std::unique_ptr<CodecChip> chip_;
};

}  // namespace board

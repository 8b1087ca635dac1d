// The board's chips are the codec chip model of Chip/.

#include "Platform/Board/CodecChipLink.h"

#include "Platform/Board/Machine.h"

namespace board {

// Puts one CodecChip behind the board's chip interface. The constructor translates the board's
// configuration into the chip's own and creates the chip; register, DMA, interrupt and video calls
// then go straight to it. DefaultChipFactory supplies such links, and AsCodecChip leads from a
// link back to its chip.
CodecChipLink::CodecChipLink(int index, const ChipConfig& config) {
  CodecChipConfig chipConfig;
  chipConfig.index = index;
  // Decided once, at construction: 0 with noRevision set, otherwise 1. SetFaults does not carry
  // this switch.
  chipConfig.revision = config.faults.noRevision ? 0 : 0x0001;
  chipConfig.reuseCodeStreams = config.reuseCodeStreams;
  chip_ = std::make_unique<CodecChip>(chipConfig);
  // Needs chip_ to exist already, since it forwards to the chip.
  SetFaults(config.faults);
}

// Passes on the whole set each time, so a switch left false in faults reaches the chip as false.
void CodecChipLink::SetFaults(const ChipFaults& faults) {
  CodecChipFaults chipFaults;
  chipFaults.doesNotBoot = faults.noBoot;
  chipFaults.bootsLate = faults.lateBoot;
  chipFaults.wrongBootCode = faults.wrongCode;
  chipFaults.cutsPixelOutput = faults.cutPixels;
  chipFaults.anyBootCode = faults.anyCode;
  chip_->SetFaults(chipFaults);
}

CodecChipLink::~CodecChipLink() = default;

std::uint32_t CodecChipLink::ReadHostRegister(std::uint32_t offset) {
  return chip_->ReadHostRegister(offset);
}
void CodecChipLink::WriteHostRegister(std::uint32_t offset, std::uint32_t value) {
  chip_->WriteHostRegister(offset, value);
}
std::size_t CodecChipLink::PullDmaWords(int slot, std::uint32_t* words, std::size_t maxWords) {
  return chip_->PullDmaWords(slot, words, maxWords);
}
std::size_t CodecChipLink::PushDmaWords(int slot, const std::uint32_t* words, std::size_t count) {
  return chip_->PushDmaWords(slot, words, count);
}
bool CodecChipLink::InterruptPending() {
  return chip_->InterruptPending();
}
void CodecChipLink::RaiseInterruptFlags(std::uint32_t mask) {
  chip_->RaiseInterruptFlags(mask);
}
void CodecChipLink::SetChangeListener(std::function<void()> listener) {
  chip_->SetChangeListener(std::move(listener));
}
// Keeps the same chip object, so a pointer from AsCodecChip stays valid.
void CodecChipLink::Reset() {
  chip_->Reset();
}
void CodecChipLink::SetVideoInput(std::shared_ptr<IVideoSource> source) {
  chip_->SetVideoInput(std::move(source));
}
void CodecChipLink::SetVideoOutput(std::shared_ptr<IVideoSink> sink) {
  chip_->SetVideoOutput(std::move(sink));
}

ChipFactory DefaultChipFactory() {
  return [](int index, const ChipConfig& config) -> std::unique_ptr<IChipLink> {
    return std::make_unique<CodecChipLink>(index, config);
  };
}

// Null for a null link or another kind of IChipLink. The link keeps ownership, so the pointer must
// not outlive it.
CodecChip* AsCodecChip(IChipLink* link) {
  auto* codec = dynamic_cast<CodecChipLink*>(link);
  return codec ? &codec->Chip() : nullptr;
}

}  // namespace board

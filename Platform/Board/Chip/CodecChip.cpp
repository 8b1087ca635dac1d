#include "Platform/Board/Chip/CodecChip.h"

namespace board {

class CodecChip::Impl {
 public:
  explicit Impl(const CodecChipConfig& config) : config(config) {}
  CodecChipConfig config;
};

CodecChip::CodecChip(const CodecChipConfig& config) : impl_(std::make_unique<Impl>(config)) {}
CodecChip::~CodecChip() = default;
int CodecChip::Index() const {
  return impl_->config.index;
}
std::uint32_t CodecChip::ReadHostRegister(std::uint32_t) {
  return 0;
}
void CodecChip::WriteHostRegister(std::uint32_t, std::uint32_t) {}
std::size_t CodecChip::PullDmaWords(int, std::uint32_t*, std::size_t) {
  return 0;
}
std::size_t CodecChip::PushDmaWords(int, const std::uint32_t*, std::size_t) {
  return 0;
}
bool CodecChip::SlotOpen(int) {
  return false;
}
bool CodecChip::SlotHasData(int) {
  return false;
}
bool CodecChip::SlotHasRoom(int) {
  return false;
}
bool CodecChip::InterruptPending() {
  return false;
}
void CodecChip::RaiseInterruptFlags(std::uint32_t) {}
void CodecChip::SetChangeListener(std::function<void()>) {}
void CodecChip::SetVideoInput(std::shared_ptr<IVideoSource>) {}
void CodecChip::SetVideoOutput(std::shared_ptr<IVideoSink>) {}
void CodecChip::Reset() {}
void CodecChip::SetFaults(const CodecChipFaults&) {}
CodecChipStatistics CodecChip::Statistics() const {
  return {};
}

}  // namespace board

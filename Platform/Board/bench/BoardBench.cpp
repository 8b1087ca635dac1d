// Board speeds the driver's budgets rest on: a chip boot through BAR1 (firmware load with verify, start, boot
// interrupt; the driver waits at most 150 ms for the code) and a page-cut DMA chain of one frame buffer.

#include <benchmark/benchmark.h>

#include "Platform/Board/Chip/FirmwareImage.h"
#include "Platform/Board/Machine.h"
#include "Platform/Board/tests/BoardTestSupport.h"

namespace board::testing {
namespace {

// Drives chip 1, whose registers start at 0x100 in BAR1. Argument 0 boots the encoder image and
// argument 1 the decoder image.
void BootThroughBar1(benchmark::State& state) {
  const auto kind = state.range(0) ? FirmwareKind::Decoder : FirmwareKind::Encoder;
  const std::vector<std::uint8_t> image = BuildRawFirmwareImage(kind);
  TestBusMemory memory(0x10000000, 0x1000);
  TestInterruptLine line;
  EvaluationBoard board(BoardConfig::ForVariant(BoardVariant::OneChipSd), DefaultChipFactory());
  board.Attach(&memory, &line);
  board.WriteRegister(0, 0x68, 0x000C0900, 4);
  auto reg = [&](std::uint32_t offset, std::uint32_t value) {
    board.WriteRegister(1, 0x100 + offset, value, 4);
  };
  for (auto _ : state) {
    // Interrupts are disabled and old flags cleared before the load, so that the wait at the end
    // of an iteration does not see the interrupt of the one before.
    reg(0x14, 0);
    reg(0x18, 0xC00);
    reg(0x34, 0x8A);
    reg(0x2C, 0x00050000);
    // Packs four bytes with the first one highest: 01 02 03 04 becomes 0x01020304. The loop reads
    // i + 3 unchecked, so the image size must be a multiple of 4.
    for (std::size_t i = 0; i < image.size(); i += 4)
      reg(0x30, std::uint32_t{image[i]} << 24 | std::uint32_t{image[i + 1]} << 16 |
                    std::uint32_t{image[i + 2]} << 8 | image[i + 3]);
    // Sets the start position again, because the words are read back through the same data
    // register they were written to.
    reg(0x2C, 0x00050000);
    // The words are not compared. The reads are there for their cost, and DoNotOptimize keeps them
    // from being removed.
    for (std::size_t i = 0; i < image.size(); i += 4)
      benchmark::DoNotOptimize(board.ReadRegister(1, 0x130, 4));
    reg(0x34, 0x8D);
    reg(0x14, 0x400);
    while (!line.Asserted()) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  board.Detach();
}
BENCHMARK(BootThroughBar1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void DmaChainBoardToHost(benchmark::State& state) {
  const std::uint32_t bytes = static_cast<std::uint32_t>(state.range(0));
  StubBoard board(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
  board.Write0(0x0C, 0xC0, 1);
  board.Write0(0x68, 0x000C0900);
  const std::uint64_t descriptors = StubBoard::kMemoryBase;
  const std::uint64_t buffer = StubBoard::kMemoryBase + 0x10000;
  std::uint64_t at = descriptors;
  // Each descriptor takes 16 bytes: the host address at 0, the length at 8 and the link to the
  // next one at 12. For 0xA8C00 bytes this makes 169 descriptors, 168 of 4096 bytes and a last one
  // of 3072.
  for (std::uint32_t done = 0; done < bytes; done += 4096, at += 16) {
    board.memory.StoreLe32(at, static_cast<std::uint32_t>(buffer + done));
    board.memory.StoreLe32(at + 8, std::min<std::uint32_t>(4096, bytes - done));
    board.memory.StoreLe32(at + 12, static_cast<std::uint32_t>(at + 16) | 9);
  }
  // The closing descriptor carries 0xB where the others carry a link. Its length is not written
  // and stays 0, as the test memory starts zeroed.
  board.memory.StoreLe32(at, static_cast<std::uint32_t>(at + 16));
  board.memory.StoreLe32(at + 12, 0xB);
  board.Bar1(0x604, 4 | 1 << 1);
  const std::vector<std::uint32_t> words(bytes / 4, 0x12345678);
  for (auto _ : state) {
    // The chip's queue is filled before the transfer starts, so the measured time does not include
    // waiting for a producer.
    board.chips[1]->Offer(0, words);
    board.Write0(0x80, 0x00021F43);
    board.Write0(0x90, static_cast<std::uint32_t>(descriptors) | 9);
    board.Write0(0xA8, 3, 1);
    while (!board.line.Asserted()) std::this_thread::yield();
    // The line has to drop again here, or the wait in the next iteration would end before its
    // transfer was done.
    board.Write0(0xA8, 8, 1);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(DmaChainBoardToHost)->Arg(0x10000)->Arg(0xA8C00)->UseRealTime();

}  // namespace
}  // namespace board::testing

BENCHMARK_MAIN();

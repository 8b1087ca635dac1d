// The checker's count of records over arbitrary bytes (the records after the file header), with a small
// buffer so that samples pass through it in several reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Applications/Lumivet/RecordWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumivet::MemoryRecordFile file(std::span<const BYTE>(data, size));
  std::vector<BYTE> buffer(64);
  std::int64_t counted = 0;
  const lumivet::tRecordWalk walk = lumivet::WalkRecords(file, 8, buffer, [&](int frames, DWORD length) {
    if (frames != ++counted) std::abort();
    if (length > size) std::abort();
  });
  if (walk.frames != counted) std::abort();
  if (walk.end != lumivet::eWalkEnd::End &&
      (walk.offset < 8 || walk.offset - 8 >= static_cast<std::int64_t>(size) || walk.present > walk.length))
    std::abort();
  return 0;
}

#pragma once
// The checker's count of a stream file's records: from the first record on, each record header tagged S
// and the sample bytes its length names, up to the end of the recording. A recording ends at the end of
// the file, at a zero record header (the zeroed tail of a preallocated file whose writer was killed) or at
// a record header whose sample bytes are all zero (its sample never came): those records are not frames.
// Any other end is damage, and the walk says where: a header whose tag does not start with S, a record cut
// by the end of the file, or a read that failed.

#include <cstdint>
#include <functional>
#include <span>

#include "Platform/Base/WinTypes.h"

namespace lumivet {

// What the walk reads: the stream file from the current position on.
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  // Reads up to count bytes; false only when the read itself fails.
  virtual bool Read(BYTE* buffer, DWORD count, DWORD& read) = 0;
  // Bytes from the current position to the end.
  virtual std::int64_t Remaining() const = 0;
};

enum class eWalkEnd {
  End,        // the end of the file, or the zeroed end of a killed recording
  BadTag,     // a record header whose tag does not start with S
  Cut,        // a record whose sample runs past the end of the file
  ReadError,  // a read of a sample failed
};

struct tRecordWalk {
  int frames = 0;
  eWalkEnd end = eWalkEnd::End;
  std::int64_t offset = 0;   // damage: file offset of the record header at fault
  DWORD length = 0;          // Cut, ReadError: the length the record header names
  std::int64_t present = 0;  // Cut, ReadError: the sample bytes there were
};

// `offset` is the file offset the file stands at; `counted` is called after every frame with the count so
// far and the frame's length. The samples pass through `buffer` (not empty), which keeps nothing of them.
tRecordWalk WalkRecords(RecordFile& file, std::int64_t offset, std::span<BYTE> buffer,
                        const std::function<void(int, DWORD)>& counted);

// Bytes in memory read as a stream file (the fuzz target and tests).
class MemoryRecordFile final : public RecordFile {
 public:
  explicit MemoryRecordFile(std::span<const BYTE> bytes) : bytes_(bytes) {}
  bool Read(BYTE* buffer, DWORD count, DWORD& read) override;
  std::int64_t Remaining() const override { return static_cast<std::int64_t>(bytes_.size() - position_); }

 private:
  std::span<const BYTE> bytes_;
  std::size_t position_ = 0;
};

}  // namespace lumivet

/*
 * Counts the records of a stream file in one forward pass, reading each sample through the
 * caller's buffer to tell real frames from a zeroed tail. The result starts as a clean End with no
 * frames, and its end changes just where damage is found. MemoryRecordFile serves the same walk
 * from memory.
 */
#include "Applications/Lumivet/RecordWalk.h"

#include <algorithm>
#include <cstring>

#include "Filters/Common/StreamFile.h"

namespace lumivet {

namespace {

bool AllZero(std::span<const BYTE> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](BYTE b) { return b == 0; });
}

}  // namespace

tRecordWalk WalkRecords(RecordFile& file, std::int64_t offset, std::span<BYTE> buffer,
                        const std::function<void(int, DWORD)>& counted) {
  tRecordWalk walk;
  // An empty buffer would make every chunk 0 bytes long, and the sample loop would never finish.
  if (buffer.empty()) return walk;
  for (;;) {
    BYTE record[sizeof(tSampleRecordHeader)];
    DWORD read = 0;
    if (!file.Read(record, sizeof record, read) || read < sizeof record ||
        AllZero(std::span<const BYTE>(record, sizeof record)))
      return walk;  // the end of the file, or of a killed recording
    const std::optional<tSampleRecordHeader> header = ReadSampleRecordHeader(std::span<const BYTE>(record));
    walk.offset = offset;
    if (!header) {
      walk.end = eWalkEnd::BadTag;
      return walk;
    }
    walk.length = header->Length();
    walk.present = std::min<std::int64_t>(file.Remaining(), walk.length);
    if (walk.length > file.Remaining()) {
      walk.end = eWalkEnd::Cut;
      return walk;
    }
    DWORD total = 0;
    bool zero = true;
    while (total < walk.length) {
      // With a buffer of 2097152, a sample of 5000000 bytes takes three reads, the last of 805696.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), walk.length - total));
      DWORD got = 0;
      if (!file.Read(buffer.data(), chunk, got) || got < chunk) {
        walk.end = eWalkEnd::ReadError;
        walk.present = total + got;
        return walk;
      }
      zero = zero && AllZero(buffer.first(got));
      total += got;
    }
    // A record of length 0 reads nothing and leaves zero true, so the length test lets it count as
    // a frame.
    if (walk.length > 0 && zero) return walk;  // a record header whose sample never came
    offset += static_cast<std::int64_t>(sizeof record) + walk.length;
    ++walk.frames;
    if (counted) counted(walk.frames, walk.length);
  }
}

bool MemoryRecordFile::Read(BYTE* buffer, DWORD count, DWORD& read) {
  // position_ never passes the end, so the subtraction cannot wrap; at the end the call succeeds
  // with read at 0.
  read = static_cast<DWORD>(std::min<std::size_t>(count, bytes_.size() - position_));
  if (read > 0) std::memcpy(buffer, bytes_.data() + position_, read);
  position_ += read;
  return true;
}

}  // namespace lumivet

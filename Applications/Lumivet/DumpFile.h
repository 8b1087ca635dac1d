#pragma once
// The stream file that the checker reads: open for reading and not shared from an analysis on, with the
// reads and seeks that the analysis and the frame reads need. Reads report the bytes they got; a short read
// at the end of the file is not a failure.

#include <QString>
#include <cstddef>
#include <cstdint>

#include "Applications/Lumivet/RecordWalk.h"
#include "Platform/Files/FileApi.h"

namespace lumivet {

class DumpFile final : public RecordFile {
 public:
  DumpFile() = default;
  ~DumpFile() override;
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  // Opens an existing file for reading, not shared.
  bool Open(const QString& path);
  void Close();
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

  // Reads up to count bytes; false only when the read itself fails.
  bool Read(BYTE* buffer, DWORD count, DWORD& read) override;
  bool Seek(std::int64_t offset);          // from the start
  bool SeekRelative(std::int64_t offset);  // from the current position
  // Bytes from the current position to the end; 0 without a file.
  std::int64_t Remaining() const override;

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace lumivet

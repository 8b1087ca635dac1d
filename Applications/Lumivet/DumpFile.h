#pragma once
// The stream file that the checker reads: open for reading from an analysis on, with the reads and seeks
// that the analysis and the frame reads need. Reads report the bytes they got; a short read at the end of
// the file is not a failure.

#include <QString>
#include <cstddef>
#include <cstdint>

#include "Platform/Com/WinTypes.h"

namespace lumivet {

class DumpFile {
 public:
  DumpFile() = default;
  ~DumpFile();
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  // Opens an existing file for reading.
  bool Open(const QString& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to count bytes; false only when the read itself fails.
  bool Read(BYTE* buffer, std::size_t count, std::size_t& read);
  bool Seek(std::int64_t offset);          // from the start
  bool SeekRelative(std::int64_t offset);  // from the current position
  std::int64_t Position() const;
  std::int64_t Size() const;

 private:
  int fd_ = -1;
};

}  // namespace lumivet

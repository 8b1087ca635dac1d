#pragma once
// The file that the stream file source reads: positioned reads and seeks. The filter reads a Win32 file;
// the fuzz targets and some tests read bytes held in memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Platform/Base/WinTypes.h"

class SourceFile {
 public:
  virtual ~SourceFile() = default;
  // Reads up to buffer.size() bytes at the current position and moves past them; the count read (0 at the
  // end of the file), or -1 when the read failed.
  virtual long long Read(std::span<BYTE> buffer) = 0;
  // Moves to an absolute position; false when the position cannot be taken.
  virtual bool Seek(std::uint64_t position) = 0;
  virtual std::uint64_t Position() const = 0;
  virtual std::uint64_t Size() const = 0;
};

// Reads exactly buffer.size() bytes; false on a short or failed read.
bool ReadExactly(SourceFile& file, std::span<BYTE> buffer);

// A Win32 file opened for reading, with no sharing, existing files only.
class Win32SourceFile final : public SourceFile {
 public:
  Win32SourceFile() = default;
  ~Win32SourceFile() override;
  Win32SourceFile(const Win32SourceFile&) = delete;
  Win32SourceFile& operator=(const Win32SourceFile&) = delete;

  // False when the file cannot be opened; the previous file is closed in any case.
  bool Open(const std::string& ansiName);
  void Close();
  bool IsOpen() const;

  long long Read(std::span<BYTE> buffer) override;
  bool Seek(std::uint64_t position) override;
  std::uint64_t Position() const override;
  std::uint64_t Size() const override;

 private:
  HANDLE file_ = nullptr;
};

// Bytes in memory read as a file.
class MemorySourceFile final : public SourceFile {
 public:
  explicit MemorySourceFile(std::span<const BYTE> bytes) : bytes_(bytes) {}
  long long Read(std::span<BYTE> buffer) override;
  bool Seek(std::uint64_t position) override;
  std::uint64_t Position() const override { return position_; }
  std::uint64_t Size() const override { return bytes_.size(); }

 private:
  std::span<const BYTE> bytes_;
  std::uint64_t position_ = 0;
};

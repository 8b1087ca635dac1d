/*
 * Gives the record and MXF readers one interface over a Win32 file handle or a block of memory.
 * Both forms keep a current position that Read advances and Seek replaces, so the readers can save
 * a position and return to it. A null handle marks the Win32 form as closed, and its operations
 * then report failure or zero.
 */
#include "Filters/Corrasin/SourceFile.h"

#include <algorithm>
#include <cstring>

#include "Platform/Files/FileApi.h"

// A short read still moves the position, so a caller that wants to retry must seek back itself.
bool ReadExactly(SourceFile& file, std::span<BYTE> buffer) {
  return file.Read(buffer) == static_cast<long long>(buffer.size());
}

Win32SourceFile::~Win32SourceFile() {
  Close();
}

bool Win32SourceFile::Open(const std::string& ansiName) {
  Close();
  HANDLE file = CreateFile(ansiName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // CreateFile signals failure with INVALID_HANDLE_VALUE, not null; returning before the
  // assignment keeps null as the sole mark of a closed file.
  if (file == INVALID_HANDLE_VALUE) return false;
  file_ = file;
  return true;
}

void Win32SourceFile::Close() {
  if (file_) CloseHandle(file_);
  file_ = nullptr;
}

bool Win32SourceFile::IsOpen() const {
  return file_ != nullptr;
}

long long Win32SourceFile::Read(std::span<BYTE> buffer) {
  if (!file_) return -1;
  // Reads of more than 4 GiB do not occur: the buffers are the allocator's.
  DWORD read = 0;
  if (!ReadFile(file_, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return -1;
  return read;
}

bool Win32SourceFile::Seek(std::uint64_t position) {
  if (!file_) return false;
  LARGE_INTEGER distance{};
  distance.QuadPart = static_cast<LONGLONG>(position);
  return SetFilePointerEx(file_, distance, nullptr, FILE_BEGIN) != FALSE;
}

std::uint64_t Win32SourceFile::Position() const {
  if (!file_) return 0;
  LARGE_INTEGER zero{}, position{};
  // Moving by zero from the current position is how Win32 reports the position; 0 is also the
  // answer on failure.
  if (!SetFilePointerEx(file_, zero, &position, FILE_CURRENT)) return 0;
  return static_cast<std::uint64_t>(position.QuadPart);
}

std::uint64_t Win32SourceFile::Size() const {
  LARGE_INTEGER size{};
  if (!file_ || !GetFileSizeEx(file_, &size)) return 0;
  return static_cast<std::uint64_t>(size.QuadPart);
}

long long MemorySourceFile::Read(std::span<BYTE> buffer) {
  // This test keeps the subtraction below from wrapping. With 10 bytes, position 8 and a buffer of
  // 16, the read returns 2.
  if (position_ >= bytes_.size()) return 0;
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes_.size() - position_));
  std::memcpy(buffer.data(), bytes_.data() + position_, count);
  position_ += count;
  return static_cast<long long>(count);
}

bool MemorySourceFile::Seek(std::uint64_t position) {
  // A position beyond the end is accepted, and the next Read then returns 0.
  position_ = position;
  return true;
}

/*
 * Wraps one Win32 file handle, with INVALID_HANDLE_VALUE standing for no file; without one, reads
 * and seeks return false and Remaining gives 0.
 */
#include "Applications/Lumivet/DumpFile.h"

namespace lumivet {

DumpFile::~DumpFile() {
  Close();
}

bool DumpFile::Open(const QString& path) {
  // The old handle shares nothing, so it must go first or reopening the same path would fail.
  Close();
  handle_ = CreateFile(path.toUtf8().constData(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  return IsOpen();
}

void DumpFile::Close() {
  if (IsOpen()) CloseHandle(handle_);
  // Makes a second Close harmless, such as the destructor's.
  handle_ = INVALID_HANDLE_VALUE;
}

bool DumpFile::Read(BYTE* buffer, DWORD count, DWORD& read) {
  read = 0;
  return IsOpen() && ReadFile(handle_, buffer, count, &read, nullptr);
}

bool DumpFile::Seek(std::int64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return IsOpen() && SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN);
}

bool DumpFile::SeekRelative(std::int64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return IsOpen() && SetFilePointerEx(handle_, distance, nullptr, FILE_CURRENT);
}

std::int64_t DumpFile::Remaining() const {
  LARGE_INTEGER zero, position, size;
  zero.QuadPart = 0;
  // Moving by zero reports the position without changing it.
  if (!IsOpen() || !SetFilePointerEx(handle_, zero, &position, FILE_CURRENT) ||
      !GetFileSizeEx(handle_, &size)) {
    return 0;
  }
  // A seek may go past the end: position 120 in 100 bytes gives 0, not -20.
  return size.QuadPart > position.QuadPart ? size.QuadPart - position.QuadPart : 0;
}

}  // namespace lumivet

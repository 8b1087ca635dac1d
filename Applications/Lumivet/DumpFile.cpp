#include "Applications/Lumivet/DumpFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Applications/Lumivet/LumivetPlatform.h"

namespace lumivet {

DumpFile::~DumpFile() {
  Close();
}

bool DumpFile::Open(const QString& path) {
  Close();
  const std::string native = platform::ToNativePath(path.toStdString());
  fd_ = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat info {};
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    Close();
    return false;
  }
  return true;
}

void DumpFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool DumpFile::Read(BYTE* buffer, std::size_t count, std::size_t& read) {
  read = 0;
  if (fd_ < 0) return false;
  while (read < count) {
    const ssize_t got = ::read(fd_, buffer + read, count - read);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    read += static_cast<std::size_t>(got);
  }
  return true;
}

bool DumpFile::Seek(std::int64_t offset) {
  return fd_ >= 0 && ::lseek(fd_, offset, SEEK_SET) >= 0;
}

bool DumpFile::SeekRelative(std::int64_t offset) {
  return fd_ >= 0 && ::lseek(fd_, offset, SEEK_CUR) >= 0;
}

std::int64_t DumpFile::Position() const {
  return fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1;
}

std::int64_t DumpFile::Size() const {
  struct stat info {};
  return fd_ >= 0 && fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

}  // namespace lumivet

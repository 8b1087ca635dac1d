#include "Platform/Files/FileApi.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "Platform/Files/FileTable.h"

namespace ztc::files {

namespace {

// The disk as tests shape it: free bytes, negative for no limit. File growth takes from it, shrinking
// gives back.
class DiskSpace {
 public:
  void Set(long long bytes) {
    std::lock_guard lock(mutex_);
    free_ = bytes;
  }
  // How many of wanted bytes of growth fit, taken from the free space.
  long long Take(long long wanted) {
    std::lock_guard lock(mutex_);
    if (free_ < 0 || wanted <= 0) return wanted;
    const long long granted = wanted < free_ ? wanted : free_;
    free_ -= granted;
    return granted;
  }
  void Give(long long bytes) {
    std::lock_guard lock(mutex_);
    if (free_ >= 0 && bytes > 0) free_ += bytes;
  }
  void SetFullError(DWORD error) {
    std::lock_guard lock(mutex_);
    fullError_ = error;
  }
  DWORD FullError() {
    std::lock_guard lock(mutex_);
    return fullError_;
  }

 private:
  std::mutex mutex_;
  long long free_ = -1;
  DWORD fullError_ = ERROR_DISK_FULL;
};

DiskSpace& Disk() {
  // Never destroyed, so calls made while the process exits can still use it.
  static DiskSpace* disk = new DiskSpace;
  return *disk;
}

// Owns the descriptor and the ticket in the open-file table. The handle table and running calls
// share it, so closing the handle during a read on another thread ends the object only after that
// read is done.
class FileObject final : public ztc::win32::HandleObject {
 public:
  FileObject(int fd, bool read, bool write, unsigned long ticket, std::string deleteOnClose)
      : fd(fd), read(read), write(write), ticket_(ticket), deleteOnClose_(std::move(deleteOnClose)) {}
  ~FileObject() override {
    if (!deleteOnClose_.empty()) ::unlink(deleteOnClose_.c_str());
    ::close(fd);  // also releases the lock between processes
    // The ticket goes last: freed before the close, it would let a new open pass the table and
    // then fail on the lock this descriptor still holds.
    OpenFiles().Remove(ticket_);
  }

  const int fd;
  const bool read;
  const bool write;
  std::mutex mutex;  // one position per handle: seek and transfer of one call stay together

 private:
  const unsigned long ticket_;
  const std::string deleteOnClose_;
};

// Null, with the last error set, both for an unknown handle and for one that names another kind of
// object.
std::shared_ptr<FileObject> FindFile(HANDLE handle) {
  auto file = ztc::win32::FindHandleOf<FileObject>(handle);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

long long SizeOf(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// For /a/b.txt the answer depends on /a: if it cannot be found the path is at fault, otherwise
// only the file is missing.
DWORD MissingError(const std::string& native) {
  const auto parent = std::filesystem::path(native).parent_path();
  struct stat info {};
  if (!parent.empty() && ::stat(parent.c_str(), &info) != 0) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

}  // namespace

void SetFreeDiskSpaceForTesting(long long bytes) {
  Disk().Set(bytes);
}

void SetDiskFullErrorForTesting(DWORD error) {
  Disk().SetFullError(error);
}

}  // namespace ztc::files

using namespace ztc::files;

HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, const void*,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!*fileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const bool read = desiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
  const bool write = desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  const std::string native = NativePath(fileName).string();
  if (native.empty()) {  // the path climbs out of the system root
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const int mode = (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | O_CLOEXEC;

  int fd = -1;
  bool existed = true;
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    if (creationDisposition == CREATE_NEW) {
      fd = ::open(native.c_str(), mode | O_CREAT | O_EXCL, 0644);
      existed = false;
      break;
    }
    fd = ::open(native.c_str(), mode);
    existed = true;
    if (fd >= 0 || errno != ENOENT) break;
    if (creationDisposition == OPEN_EXISTING || creationDisposition == TRUNCATE_EXISTING) break;
    fd = ::open(native.c_str(), mode | O_CREAT | O_EXCL, 0644);  // CREATE_ALWAYS, OPEN_ALWAYS
    existed = false;
    if (fd < 0 && errno != EEXIST) break;  // EEXIST: made meanwhile; open it as existing
  }
  if (fd < 0) {
    const int error = errno;
    SetLastError(error == ENOENT   ? MissingError(native)
                 : error == EEXIST ? ERROR_FILE_EXISTS
                                   : Win32ErrorFromErrno(error));
    return INVALID_HANDLE_VALUE;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const DWORD access = (read ? FILE_READ_DATA : 0) | (write ? FILE_WRITE_DATA : 0);
  const unsigned long ticket = OpenFiles().Add(info.st_dev, info.st_ino, access, shareMode);
  if (ticket == 0) {
    ::close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  // Between processes: an unshared open excludes every other, a shared one only unshared ones.
  if (access &&
      ::flock(fd, (shareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE) ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    ::close(fd);
    OpenFiles().Remove(ticket);
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  if (existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING)) {
    const long long size = SizeOf(fd);
    if (::ftruncate(fd, 0) == 0) {
      Disk().Give(size);
    } else if (creationDisposition == TRUNCATE_EXISTING) {
      ::close(fd);
      OpenFiles().Remove(ticket);
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }
  auto object = std::make_shared<FileObject>(
      fd, read, write, ticket, flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE ? native : std::string());
  HANDLE handle = ztc::win32::AddHandle(std::move(object));
  SetLastError(existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : 0);
  return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, OVERLAPPED*) {
  if (bytesRead) *bytesRead = 0;
  auto file = FindFile(handle);
  if (!file) return FALSE;
  if (!file->read) return Fail(ERROR_ACCESS_DENIED);
  if (!buffer && bytesToRead) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(file->mutex);
  DWORD done = 0;
  // A single read may deliver less than asked, so it repeats until the buffer is full or the file
  // ends. A call interrupted by a signal is tried again.
  while (done < bytesToRead) {
    ssize_t got = ::read(file->fd, static_cast<char*>(buffer) + done, bytesToRead - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (bytesRead) *bytesRead = done;
      return Fail(Win32ErrorFromErrno(errno));
    }
    if (got == 0) break;
    done += static_cast<DWORD>(got);
  }
  if (bytesRead) *bytesRead = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, OVERLAPPED*) {
  if (bytesWritten) *bytesWritten = 0;
  auto file = FindFile(handle);
  if (!file) return FALSE;
  if (!file->write) return Fail(ERROR_ACCESS_DENIED);
  if (!buffer && bytesToWrite) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(file->mutex);
  // Growth of the file beyond its size takes disk space; what does not fit is not written.
  const long long position = ::lseek(file->fd, 0, SEEK_CUR);
  const long long size = SizeOf(file->fd);
  const long long growth = position + static_cast<long long>(bytesToWrite) - size;
  DWORD allowed = bytesToWrite;
  bool full = false;
  if (growth > 0) {
    const long long granted = Disk().Take(growth);
    if (granted < growth) {
      allowed = static_cast<DWORD>(bytesToWrite - (growth - granted));
      full = true;
    }
  }
  DWORD done = 0;
  while (done < allowed) {
    ssize_t put = ::write(file->fd, static_cast<const char*>(buffer) + done, allowed - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (bytesWritten) *bytesWritten = done;
      return Fail(Win32ErrorFromErrno(errno));
    }
    done += static_cast<DWORD>(put);
  }
  if (bytesWritten) *bytesWritten = done;
  if (full) {
    const DWORD error = Disk().FullError();
    if (error != 0) return Fail(error);
  }
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod) {
  auto file = FindFile(handle);
  if (!file) return FALSE;
  if (moveMethod > FILE_END) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(file->mutex);
  // The check above leaves only three methods, so the last branch is FILE_END. Distances may be
  // negative: -10 from the end of a 100-byte file gives 90.
  const long long base = moveMethod == FILE_BEGIN     ? 0
                         : moveMethod == FILE_CURRENT ? ::lseek(file->fd, 0, SEEK_CUR)
                                                      : SizeOf(file->fd);
  if (base < 0) return Fail(ERROR_INVALID_HANDLE);
  const long long target = base + distance.QuadPart;
  if (target < 0) return Fail(ERROR_NEGATIVE_SEEK);
  if (::lseek(file->fd, target, SEEK_SET) < 0) return Fail(Win32ErrorFromErrno(errno));
  if (newPosition) newPosition->QuadPart = target;
  // A valid position can have the low half 0xFFFFFFFF, the same value as INVALID_SET_FILE_POINTER.
  // The cleared error lets a caller of SetFilePointer tell the two apart.
  SetLastError(0);
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  LARGE_INTEGER move{};
  // With a high part the low half counts as unsigned: distance -1 and high 0 mean 4,294,967,295
  // forward. Without one, -1 keeps its sign and means one byte back.
  move.QuadPart =
      distanceHigh ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                           static_cast<DWORD>(distance))
                   : static_cast<LONGLONG>(distance);
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(handle, move, &position, moveMethod)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = position.HighPart;
  return position.LowPart;
}

BOOL SetEndOfFile(HANDLE handle) {
  auto file = FindFile(handle);
  if (!file) return FALSE;
  if (!file->write) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard lock(file->mutex);
  const long long position = ::lseek(file->fd, 0, SEEK_CUR);
  const long long size = SizeOf(file->fd);
  if (position < 0 || size < 0) return Fail(ERROR_INVALID_HANDLE);
  if (position > size && Disk().Take(position - size) < position - size) {
    return Fail(ERROR_DISK_FULL);  // the space taken stays taken, as a partly grown file would hold it
  }
  if (::ftruncate(file->fd, position) != 0) return Fail(Win32ErrorFromErrno(errno));
  // Given back only once the cut has worked: from 100 bytes to position 40 returns 60.
  if (position < size) Disk().Give(size - position);
  return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD fileSizeHigh) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) return INVALID_FILE_SIZE;
  if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(size.HighPart);
  // Cleared for the same reason as in SetFilePointerEx: a size whose low half equals
  // INVALID_FILE_SIZE is still a success.
  SetLastError(0);
  return size.LowPart;
}

BOOL GetFileSizeEx(HANDLE handle, LARGE_INTEGER* size) {
  auto file = FindFile(handle);
  if (!file) return FALSE;
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  // Reading the size does not touch the file position, so the object's mutex is not needed.
  const long long bytes = SizeOf(file->fd);
  if (bytes < 0) return Fail(ERROR_INVALID_HANDLE);
  size->QuadPart = bytes;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  auto file = FindFile(handle);
  if (!file) return FALSE;
  if (::fsync(file->fd) != 0) return Fail(Win32ErrorFromErrno(errno));
  return TRUE;
}

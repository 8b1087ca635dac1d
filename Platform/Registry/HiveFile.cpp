#include "Platform/Registry/HiveFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Base/WinError.h"
#include "Platform/Files/SystemLog.h"
#include "Platform/Files/SystemRoot.h"

namespace ztc::registry {

namespace {

// Holds an exclusive flock on a lock file beside the hive for as long as it lives.
class HiveLock {
 public:
  explicit HiveLock(const std::filesystem::path& lockPath) {
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    // Waits until the lock is free. A signal only interrupts the wait, so it starts again; on
    // other errors fd_ goes back to -1 and Held reports false.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~HiveLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// write may take only part of the text, so done moves on by what was taken: with 65536 of 100000
// bytes written, the next call offers the last 34464.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Flushes the folder entry, so that the rename itself survives a crash. Failure is ignored because
// the new hive is already in place.
void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::filesystem::path LockPath(const std::filesystem::path& hive) {
  return hive.string() + ".lock";
}

// "<hive>.tmp.<pid>.<sequence>": a name that no other writer uses at the same time.
std::filesystem::path TemporaryPath(const std::filesystem::path& hive) {
  static std::atomic<unsigned> sequence{0};
  return hive.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(sequence++);
}

// Writes text to a new file at path and flushes it to the disk.
bool WriteNewFile(const std::filesystem::path& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  return written;
}

bool IsFile(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// 64-bit FNV-1a: names the damaged copy of one content the same in every process.
std::string Digest(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

}  // namespace

// A stamp that no other write, in this process or another, produces.
static std::string NewStamp() {
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  static std::atomic<std::uint64_t> counter{0};
  char text[64];
  // The seed tells processes apart, the counter the writes within one. The process id covers a
  // fork, where the child inherits both seed and counter.
  std::snprintf(text, sizeof text, "%016llx-%d-%llu", static_cast<unsigned long long>(seed), ::getpid(),
                static_cast<unsigned long long>(counter++));
  return text;
}

static std::string FirstLine(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

std::filesystem::path HiveFile::Path() const {
  return ztc::SystemRoot() / "Registry" / (hiveName_ + ".reg");
}

void HiveFile::RemoveStaleTemporaries(const std::filesystem::path& path, bool locked) {
  if (cleaned_.count(path.string())) return;
  const std::string prefix = path.filename().string() + ".tmp.";
  auto stale = [&] {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    }
    return found;
  };
  // Writers keep their temporary file only while they hold the file lock: under it, any left is stale.
  // Looked for first without the lock, so that a mere read of a clean hive creates no lock file.
  if (!locked && stale().empty()) {
    cleaned_.insert(path.string());
    return;
  }
  std::optional<HiveLock> fileLock;
  if (!locked) {
    fileLock.emplace(LockPath(path));
    if (!fileLock->Held()) return;
  }
  for (const auto& file : stale()) ::unlink(file.c_str());
  cleaned_.insert(path.string());
}

std::filesystem::path HiveFile::DamagedCopyPath(const std::filesystem::path& hive, std::string_view text) {
  return hive.string() + ".damaged-" + Digest(text);
}

bool HiveFile::KeepDamagedCopy(const std::filesystem::path& path, const std::string& text,
                               std::size_t damagedLines, bool locked) {
  const std::filesystem::path copy = DamagedCopyPath(path, text);
  if (IsFile(copy)) return true;  // kept and reported already, here or by another process
  std::optional<HiveLock> fileLock;
  if (!locked) {
    fileLock.emplace(LockPath(path));
    if (!fileLock->Held()) return false;
  }
  const std::filesystem::path temporary = TemporaryPath(path);
  // link, not rename: of processes making the same copy at once, one makes it and says so.
  bool made = false, exists = false;
  if (WriteNewFile(temporary, text)) {
    made = ::link(temporary.c_str(), copy.c_str()) == 0;
    exists = made || (errno == EEXIST && IsFile(copy));
  }
  ::unlink(temporary.c_str());
  if (!exists) return false;
  if (made) {
    SyncFolder(path.parent_path());
    ztc::LogSystemEvent("registry",
                        path.string() + ": " + std::to_string(damagedLines) +
                            " damaged line(s) could not be read and are left out from now on; the "
                            "hive as it was is kept in " +
                            copy.string());
  }
  return true;
}

LONG HiveFile::Refresh(const std::filesystem::path& path, bool locked) {
  RemoveStaleTemporaries(path, locked);
  Identity now;
  now.path = path.string();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return ERROR_CANTREAD;
    // No hive yet: an empty one.
    if (!cached_ || !(identity_ == now)) {
      cache_ = HiveTree();
      unsafeToWrite_ = false;
      identity_ = now;
      cached_ = true;
    }
    return ERROR_SUCCESS;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return ERROR_CANTREAD;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // The first block tells whether the cache still holds this file.
    if (cached_ && text.size() == static_cast<std::size_t>(got) && text.find('\n') != std::string::npos) {
      now.stamp = FirstLine(text);
      if (identity_ == now) {
        ::close(fd);
        return ERROR_SUCCESS;
      }
    }
  }
  ::close(fd);
  now.stamp = FirstLine(text);
  std::size_t damagedLines = 0;
  cache_ = HiveTree::FromText(text, &damagedLines);
  unsafeToWrite_ = damagedLines > 0 && !KeepDamagedCopy(path, text, damagedLines, locked);
  identity_ = now;
  cached_ = true;
  return ERROR_SUCCESS;
}

LONG HiveFile::WriteBack(const std::filesystem::path& path) {
  const std::filesystem::path temporary = TemporaryPath(path);
  const std::string stamp = NewStamp();
  const bool written = WriteNewFile(temporary, cache_.ToText(hiveName_, stamp));
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    cached_ = false;  // the cache holds a change that did not reach the disk
    return ERROR_CANTWRITE;
  }
  SyncFolder(path.parent_path());
  identity_ = Identity{path.string(), "; ztc740 registry hive " + hiveName_ + ", write " + stamp};
  return ERROR_SUCCESS;
}

LONG HiveFile::Read(const std::function<LONG(const HiveTree&)>& reader) {
  std::lock_guard lock(mutex_);
  if (LONG status = Refresh(Path(), false); status != ERROR_SUCCESS) return status;
  return reader(cache_);
}

LONG HiveFile::Modify(const std::function<LONG(HiveTree&, bool& changed)>& change) {
  std::lock_guard lock(mutex_);
  const std::filesystem::path path = Path();
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  HiveLock fileLock(LockPath(path));
  if (!fileLock.Held()) return ERROR_CANTWRITE;
  if (LONG status = Refresh(path, true); status != ERROR_SUCCESS) return status;
  if (unsafeToWrite_) return ERROR_CANTWRITE;  // a write would drop the lines that could not be read
  bool changed = false;
  LONG status = change(cache_, changed);
  if (status != ERROR_SUCCESS || !changed) {
    if (changed) cached_ = false;  // a failed change may have left the cache half changed
    return status;
  }
  return WriteBack(path);
}

}  // namespace ztc::registry

#pragma once
// The network filters use the fixed ports 9012 (TCP) and 9013 (UDP). Tests that open them take this lock
// for their whole run, so that test processes that CTest runs in parallel (and other worktrees' runs on
// the same machine) take turns instead of colliding on the ports.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class NetPortLock {
 public:
  NetPortLock() {
    fd_ = ::open("/tmp/ztc-net-ports-9012-9013.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  NetPortLock(const NetPortLock&) = delete;
  NetPortLock& operator=(const NetPortLock&) = delete;
  ~NetPortLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

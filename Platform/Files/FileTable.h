#pragma once
// The files this process holds open through CreateFile, with their access and share modes, so that a new
// open, a delete or a replace can be checked against them as Windows checks share modes.

#include <sys/types.h>

#include <mutex>
#include <unordered_map>

#include "Platform/Base/WinTypes.h"

namespace ztc::files {

class FileTable {
 public:
  // Records an open of the file (device, inode) unless an open already recorded excludes it or it excludes
  // one of them; returns a ticket for Remove, or 0 for a sharing violation.
  unsigned long Add(dev_t device, ino_t inode, DWORD access, DWORD share);
  void Remove(unsigned long ticket);
  bool MayDelete(dev_t device, ino_t inode);
  bool MayReplace(dev_t device, ino_t inode);

 private:
  struct Open {
    dev_t device;
    ino_t inode;
    DWORD access;  // reduced to FILE_READ_DATA / FILE_WRITE_DATA
    DWORD share;
  };
  std::mutex mutex_;  // guards opens_ and next_; taken alone
  std::unordered_map<unsigned long, Open> opens_;
  unsigned long next_ = 0;
};

FileTable& OpenFiles();

}  // namespace ztc::files

/*
 * Keeps the process's open files under one mutex and decides whether a new open, a delete or a
 * replace agrees with their share modes. CreateFile adds an entry and the file object's destructor
 * removes it by ticket; DeleteFile and CopyFile only ask.
 */
#include "Platform/Files/FileTable.h"

#include "Platform/Files/FileApi.h"

namespace ztc::files {

namespace {

// Checked both ways: a reader clashes with an earlier open that shares nothing, and an open that
// shares nothing clashes with an earlier reader.
bool Excludes(DWORD access, DWORD share, DWORD otherAccess, DWORD otherShare) {
  if ((access & FILE_READ_DATA) && !(otherShare & FILE_SHARE_READ)) return true;
  if ((access & FILE_WRITE_DATA) && !(otherShare & FILE_SHARE_WRITE)) return true;
  if ((otherAccess & FILE_READ_DATA) && !(share & FILE_SHARE_READ)) return true;
  if ((otherAccess & FILE_WRITE_DATA) && !(share & FILE_SHARE_WRITE)) return true;
  return false;
}

}  // namespace

unsigned long FileTable::Add(dev_t device, ino_t inode, DWORD access, DWORD share) {
  std::lock_guard lock(mutex_);
  for (const auto& [ticket, open] : opens_)
    if (open.device == device && open.inode == inode && Excludes(access, share, open.access, open.share))
      return 0;
  // Counts up before use, so the first ticket is 1 and 0 stays free to mean refused.
  opens_.emplace(++next_, Open{device, inode, access, share});
  return next_;
}

void FileTable::Remove(unsigned long ticket) {
  std::lock_guard lock(mutex_);
  opens_.erase(ticket);
}

bool FileTable::MayDelete(dev_t device, ino_t inode) {
  std::lock_guard lock(mutex_);
  for (const auto& [ticket, open] : opens_)
    if (open.device == device && open.inode == inode && !(open.share & FILE_SHARE_DELETE)) return false;
  return true;
}

bool FileTable::MayReplace(dev_t device, ino_t inode) {
  std::lock_guard lock(mutex_);
  for (const auto& [ticket, open] : opens_)
    if (open.device == device && open.inode == inode && !(open.share & FILE_SHARE_WRITE)) return false;
  return true;
}

FileTable& OpenFiles() {
  static FileTable* table = new FileTable;
  return *table;
}

}  // namespace ztc::files

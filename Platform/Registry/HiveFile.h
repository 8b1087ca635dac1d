#pragma once
// One hive file under the system root: read with a cache, changed under a file lock.
//
// A change takes the hive's lock file (flock, so other processes wait), re-reads the hive from disk, applies
// the change, writes the whole hive to a temporary file, flushes it and renames it into place. A reader
// therefore always sees a complete hive, two writers never lose each other's changes, and a crash in the
// middle of a write leaves the previous hive intact.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "Platform/Com/WinTypes.h"
#include "Platform/Registry/HiveTree.h"

namespace ztc::registry {

class HiveFile {
 public:
  explicit HiveFile(std::string hiveName) : hiveName_(std::move(hiveName)) {}

  // <system root>/Registry/<hive name>.reg, computed on every call (the root may change).
  std::filesystem::path Path() const;

  // Runs reader on the current contents.
  LONG Read(const std::function<LONG(const HiveTree&)>& reader);

  // Runs change on the current contents under the lock; when it returns ERROR_SUCCESS and sets *changed
  // (initially false), the hive is written back.
  LONG Modify(const std::function<LONG(HiveTree&, bool& changed)>& change);

 private:
  // Which file the cache holds: its path and the write stamp in its first line (unique to every write,
  // so a rewrite is seen even when size, inode and time stamp happen to repeat).
  struct Identity {
    std::string path;
    std::string stamp;
    bool operator==(const Identity& other) const = default;
  };

  // Brings cache_ up to date with the file on disk; caller holds mutex_.
  LONG Refresh(const std::filesystem::path& path);
  LONG WriteBack(const std::filesystem::path& path);

  const std::string hiveName_;
  std::mutex mutex_;  // guards cache_ and identity_; taken before the file lock, never the other way
  HiveTree cache_;
  Identity identity_;
  bool cached_ = false;
};

}  // namespace ztc::registry

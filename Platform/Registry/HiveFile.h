#pragma once
// One hive file under the system root: read with a cache, changed under a file lock.
//
// A change takes the hive's lock file (flock, so other processes wait), re-reads the hive from disk, applies
// the change, writes the whole hive to a temporary file, flushes it and renames it into place. A reader
// therefore always sees a complete hive, two writers never lose each other's changes, and a crash in the
// middle of a write leaves the previous hive intact; the temporary files of writers that died are removed
// when the hive is first opened.
//
// A hive with lines that do not read (edited by hand, damaged on disk) loses them at its next write. So the
// first read of such a hive keeps a copy of it beside it ("<hive>.reg.damaged-<digest>", one per damaged
// content) and says so in the system log; when no copy can be made, the hive is not rewritten.

#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "Platform/Base/WinTypes.h"
#include "Platform/Registry/HiveTree.h"

namespace ztc::registry {

class HiveFile {
 public:
  explicit HiveFile(std::string hiveName) : hiveName_(std::move(hiveName)) {}

  // <system root>/Registry/<hive name>.reg, computed on every call (the root may change).
  std::filesystem::path Path() const;

  // Where a hive file holding text is kept aside when text has damaged lines.
  static std::filesystem::path DamagedCopyPath(const std::filesystem::path& hive, std::string_view text);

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

  // Brings cache_ up to date with the file on disk; caller holds mutex_, and the file lock when locked.
  LONG Refresh(const std::filesystem::path& path, bool locked);
  LONG WriteBack(const std::filesystem::path& path);
  // Copies a hive read with damagedLines lost to its damaged copy: true when that copy exists now.
  bool KeepDamagedCopy(const std::filesystem::path& path, const std::string& text, std::size_t damagedLines,
                       bool locked);
  // Removes the temporary files of writers that died, once per hive path; caller holds mutex_.
  void RemoveStaleTemporaries(const std::filesystem::path& path, bool locked);

  const std::string hiveName_;
  std::mutex mutex_;  // guards cache_ and identity_; taken before the file lock, never the other way
  HiveTree cache_;
  Identity identity_;
  bool cached_ = false;
  bool unsafeToWrite_ = false;     // cache_ was read with losses and no copy of the hive could be kept
  std::set<std::string> cleaned_;  // hive paths whose stale temporary files are gone
};

}  // namespace ztc::registry

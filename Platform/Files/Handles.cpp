#include "Platform/Files/Handles.h"

#include <mutex>
#include <unordered_map>

#include "Platform/Files/LastError.h"

namespace ztc::win32 {

namespace {

class HandleTable {
 public:
  HANDLE Add(std::shared_ptr<HandleObject> object) {
    std::lock_guard lock(mutex_);
    // Handle values are multiples of 4 as on Windows, starting well above null.
    next_ += 4;
    const auto handle = reinterpret_cast<HANDLE>(next_);
    objects_.emplace(handle, std::move(object));
    return handle;
  }
  std::shared_ptr<HandleObject> Find(HANDLE handle) {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(handle);
    return found == objects_.end() ? nullptr : found->second;
  }
  std::shared_ptr<HandleObject> Remove(HANDLE handle) {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(handle);
    if (found == objects_.end()) return nullptr;
    auto object = std::move(found->second);
    objects_.erase(found);
    return object;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<HANDLE, std::shared_ptr<HandleObject>> objects_;
  ULONG_PTR next_ = 0x100;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // lives to the end: handles may be closed during exit
  return *table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<HandleObject> object) {
  return Table().Add(std::move(object));
}

std::shared_ptr<HandleObject> FindHandle(HANDLE handle) {
  return Table().Find(handle);
}

bool RemoveHandle(HANDLE handle) {
  // The object goes outside the table's lock (its destructor may take locks of its own).
  return Table().Remove(handle) != nullptr;
}

}  // namespace ztc::win32

BOOL CloseHandle(HANDLE handle) {
  if (!ztc::win32::RemoveHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

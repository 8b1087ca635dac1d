/*
 * Implements the registry functions over two hives, one for the machine and one for the user. A
 * call resolves its handle to a hive, a path and access rights, checks what it needs, then runs a
 * callback on the hive's tree through Read or Modify. Callbacks that alter the tree set their
 * changed flag. Handles store a path and not a pointer into the tree, so the key is looked up
 * afresh on each use and may have been deleted since it was opened. The handle table is shared by
 * all threads and guarded by its own mutex.
 */
#include "Platform/Registry/Registry.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "Platform/Registry/HiveFile.h"

namespace ztc::registry {
namespace {

// Never destroyed: threads of plug-ins may still reach the registry while the process exits.
HiveFile& MachineHive() {
  // Initialization of a local static is thread-safe, so threads racing on the first call get the
  // same HiveFile. HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT both lead here.
  static HiveFile* hive = new HiveFile("HKEY_LOCAL_MACHINE");
  return *hive;
}

HiveFile& UserHive() {
  static HiveFile* hive = new HiveFile("HKEY_CURRENT_USER");
  return *hive;
}

// An open key: which hive, the path of segments in it, and the rights it was opened with.
struct OpenKey {
  HiveFile* hive;
  // Segments from the top of the hive; empty means the top itself. A key deleted and created again
  // under the same path is reachable through an old handle.
  std::vector<std::string> path;
  REGSAM access;
};

// Owns the open keys and hands out their addresses as handles. A handle is looked up by address
// before it is dereferenced, so a null or unknown one is refused without touching memory behind
// it.
class HandleTable {
 public:
  HKEY Add(std::unique_ptr<OpenKey> key) {
    std::lock_guard lock(mutex_);
    auto* raw = key.release();
    keys_.insert(raw);
    return reinterpret_cast<HKEY>(raw);
  }
  bool Remove(HKEY handle) {
    std::lock_guard lock(mutex_);
    auto* raw = reinterpret_cast<OpenKey*>(handle);
    if (!keys_.erase(raw)) return false;
    delete raw;
    return true;
  }
  // A copy of the open key, so that a concurrent close cannot pull it away during a call.
  bool Get(HKEY handle, OpenKey& out) {
    std::lock_guard lock(mutex_);
    auto* raw = reinterpret_cast<OpenKey*>(handle);
    if (!keys_.count(raw)) return false;
    out = *raw;
    return true;
  }

 private:
  // Guards keys_ and also the lifetime of the OpenKey objects: Remove deletes and Get copies while
  // holding it.
  std::mutex mutex_;
  std::unordered_set<OpenKey*> keys_;
};

HandleTable& Handles() {
  static HandleTable* table = new HandleTable;
  return *table;
}

// Resolves a handle, predefined or opened, to its hive and path.
bool Resolve(HKEY handle, OpenKey& out) {
  // Predefined handles are fixed numbers, not addresses of OpenKey objects, so they are compared
  // here and never reach the table. They carry full access and need no opening.
  if (handle == HKEY_LOCAL_MACHINE) {
    out = {&MachineHive(), {}, KEY_ALL_ACCESS};
  } else if (handle == HKEY_CURRENT_USER) {
    out = {&UserHive(), {}, KEY_ALL_ACCESS};
  } else if (handle == HKEY_CLASSES_ROOT) {
    out = {&MachineHive(), {"SOFTWARE", "Classes"}, KEY_ALL_ACCESS};
  } else {
    return Handles().Get(handle, out);
  }
  return true;
}

// True for HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and handles opened on them without a subkey.
// HKEY_CLASSES_ROOT has two segments and so counts as an ordinary key.
bool IsRootOfHive(const OpenKey& key) {
  return key.path.empty();
}

REGSAM EffectiveAccess(REGSAM requested) {
  // MAXIMUM_ALLOWED is not itself one of the rights tested later, so it is turned into full access
  // here; any other request is stored as given.
  return requested & MAXIMUM_ALLOWED ? KEY_ALL_ACCESS : requested;
}

// A null subKey leaves the base path as it is. From HKEY_CLASSES_ROOT, "A\B" gives SOFTWARE,
// Classes, A, B.
std::vector<std::string> Append(const std::vector<std::string>& base, LPCSTR subKey) {
  std::vector<std::string> path = base;
  if (subKey)
    for (auto& segment : SplitKeyPath(subKey)) path.push_back(std::move(segment));
  return path;
}

// The hive root's own "key" may be looked up but holds nothing; every other key must exist.
const HiveKey* FindKey(const HiveTree& tree, const std::vector<std::string>& path) {
  return tree.Find(path);
}

LONG CopyOut(const std::vector<BYTE>& bytes, DWORD type, LPDWORD typeOut, LPBYTE data, LPDWORD cbData) {
  // Set before the size checks, so the caller learns the type even when the buffer is too short.
  // For a 4-byte value and *cbData = 2, the type is set, *cbData becomes 4 and data is untouched.
  if (typeOut) *typeOut = type;
  if (!cbData) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const DWORD size = static_cast<DWORD>(bytes.size());
  if (!data) {
    *cbData = size;
    return ERROR_SUCCESS;
  }
  if (*cbData < size) {
    *cbData = size;
    return ERROR_MORE_DATA;
  }
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (size) std::memcpy(data, bytes.data(), size);
  *cbData = size;
  return ERROR_SUCCESS;
}

LONG CopyName(const std::string& name, LPSTR out, LPDWORD cch) {
  if (!out || !cch) return ERROR_INVALID_PARAMETER;
  // The count going in includes the terminating zero, the count coming out does not: "Settings"
  // needs *cch of at least 9 and returns 8. When the buffer is too short *cch keeps its value, so
  // the size needed is not reported here.
  if (*cch < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(out, name.c_str(), name.size() + 1);
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Shared by the open and create functions. *result is null on every failure once result itself has
// been checked, and a handle enters the table only as the last step.
LONG OpenOrCreate(HKEY hKey, LPCSTR subKey, REGSAM sam, bool create, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey parent;
  if (!Resolve(hKey, parent)) return ERROR_INVALID_HANDLE;
  auto key = std::make_unique<OpenKey>();
  key->hive = parent.hive;
  key->path = Append(parent.path, subKey);
  key->access = EffectiveAccess(sam);
  if (key->path.empty()) {
    // A new handle to the top of a hive: nothing to look up.
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
  } else if (create) {
    bool created = false;
    LONG status = parent.hive->Modify([&](HiveTree& tree, bool& changed) {
      // Creating needs the right to add subkeys to the parent; opening an existing key does not.
      if (!FindKey(tree, key->path) && !(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      HiveKey* node = &tree.Root();
      for (const auto& segment : key->path) {
        if (HiveKey* next = node->FindSubkey(segment)) {
          node = next;
        } else {
          node = &node->AddSubkey(segment);
          // Set for any missing segment, not just the last. With SOFTWARE present, creating
          // SOFTWARE\A\B adds A and B and reports REG_CREATED_NEW_KEY; if all exist, changed stays
          // as it was.
          created = changed = true;
        }
      }
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  } else {
    LONG status = parent.hive->Read([&](const HiveTree& tree) {
      return FindKey(tree, key->path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (status != ERROR_SUCCESS) return status;
  }
  *result = Handles().Add(std::move(key));
  return ERROR_SUCCESS;
}

// Runs reader on an existing key of the handle (or a subkey of it).
LONG ReadKey(HKEY hKey, LPCSTR subKey, REGSAM needed, const std::function<LONG(const HiveKey&)>& reader) {
  OpenKey key;
  if (!Resolve(hKey, key)) return ERROR_INVALID_HANDLE;
  // Every needed bit must be held. A handle opened with KEY_WRITE (0x20006) lacks KEY_QUERY_VALUE
  // (0x1), so reading a value through it is denied.
  if ((key.access & needed) != needed) return ERROR_ACCESS_DENIED;
  const auto path = Append(key.path, subKey);
  return key.hive->Read([&](const HiveTree& tree) {
    const HiveKey* node = FindKey(tree, path);
    return node ? reader(*node) : ERROR_FILE_NOT_FOUND;
  });
}

LONG ChangeKey(HKEY hKey, REGSAM needed, const std::function<LONG(HiveKey&, bool&)>& change) {
  OpenKey key;
  if (!Resolve(hKey, key)) return ERROR_INVALID_HANDLE;
  if ((key.access & needed) != needed) return ERROR_ACCESS_DENIED;
  if (IsRootOfHive(key)) return ERROR_ACCESS_DENIED;  // a hive's top holds only keys
  return key.hive->Modify([&](HiveTree& tree, bool& changed) {
    HiveKey* node = tree.Find(key.path);
    // A vanished key gives ERROR_KEY_DELETED on a change, whereas ReadKey reports
    // ERROR_FILE_NOT_FOUND for it.
    return node ? change(*node, changed) : ERROR_KEY_DELETED;
  });
}

LONG DeleteKeyImpl(HKEY hKey, LPCSTR subKey, bool recursive) {
  OpenKey key;
  if (!Resolve(hKey, key)) return ERROR_INVALID_HANDLE;
  const auto path = Append(key.path, subKey);
  // A subKey made only of backslashes splits into nothing and is treated like a null one.
  // RegDeleteTree then empties the handle's own key, and RegDeleteKey refuses the call.
  const bool wholeKey = subKey && !SplitKeyPath(subKey).empty();
  if (!wholeKey && !recursive) return ERROR_INVALID_PARAMETER;
  if (path.empty()) return ERROR_ACCESS_DENIED;
  return key.hive->Modify([&](HiveTree& tree, bool& changed) -> LONG {
    // path is not empty after the check above, so end() - 1 is valid. The parent is needed because
    // its subkeys map owns the node to be erased.
    std::vector<std::string> parentPath(path.begin(), path.end() - 1);
    HiveKey* parent = tree.Find(parentPath);
    HiveKey* node = parent ? parent->FindSubkey(path.back()) : nullptr;
    if (!node) return ERROR_FILE_NOT_FOUND;
    if (!wholeKey) {
      // RegDeleteTree with no subkey: empty the key, keep it.
      node->subkeys.clear();
      node->values.clear();
      changed = true;
      return ERROR_SUCCESS;
    }
    // Only subkeys block a plain delete; values go with the key.
    if (!recursive && !node->subkeys.empty()) return ERROR_ACCESS_DENIED;
    // The map is keyed by folded name, so the segment must be folded too. Erasing frees the node
    // and everything below it, so node must not be used afterwards. Open handles to the key stay
    // in the table and fail at their next lookup.
    parent->subkeys.erase(FoldName(path.back()));
    changed = true;
    return ERROR_SUCCESS;
  });
}

}  // namespace
}  // namespace ztc::registry

using namespace ztc::registry;

LSTATUS RegOpenKeyEx(HKEY hKey, LPCSTR subKey, DWORD, REGSAM samDesired, PHKEY result) {
  return OpenOrCreate(hKey, subKey, samDesired, false, result, nullptr);
}

LSTATUS RegOpenKey(HKEY hKey, LPCSTR subKey, PHKEY result) {
  return OpenOrCreate(hKey, subKey, KEY_ALL_ACCESS, false, result, nullptr);
}

// The class, options and security arguments are ignored, so a key asked for as volatile is created
// like any other.
LSTATUS RegCreateKeyEx(HKEY hKey, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM samDesired, const void*,
                       PHKEY result, LPDWORD disposition) {
  return OpenOrCreate(hKey, subKey, samDesired, true, result, disposition);
}

LSTATUS RegCreateKey(HKEY hKey, LPCSTR subKey, PHKEY result) {
  return OpenOrCreate(hKey, subKey, KEY_ALL_ACCESS, true, result, nullptr);
}

LSTATUS RegCloseKey(HKEY hKey) {
  // Predefined handles are not in the table, where Remove would report them as invalid; closing
  // them succeeds and has no effect.
  if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_CLASSES_ROOT)
    return ERROR_SUCCESS;
  return Handles().Remove(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegFlushKey(HKEY hKey) {
  OpenKey key;
  // Only checks the handle, since changes do not wait in it: each one has already gone through the
  // hive's Modify.
  return Resolve(hKey, key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueEx(HKEY hKey, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD cbData) {
  if (data && !cbData) return ERROR_INVALID_PARAMETER;
  return ReadKey(hKey, nullptr, KEY_QUERY_VALUE, [&](const HiveKey& key) {
    const HiveValue* value = key.FindValue(valueName ? valueName : "");
    if (!value) return ERROR_FILE_NOT_FOUND;
    return CopyOut(value->data, value->type, type, data, cbData);
  });
}

LSTATUS RegSetValueEx(HKEY hKey, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD cbData) {
  if (!data && cbData) return ERROR_INVALID_PARAMETER;
  const std::string name = valueName ? valueName : "";
  return ChangeKey(hKey, KEY_SET_VALUE, [&](HiveKey& key, bool& changed) {
    // Creates the entry when it is missing. Writing "PATH" after "Path" finds the same folded
    // entry, replaces its type and data, and keeps the name "Path".
    HiveValue& value = key.values[FoldName(name)];
    if (value.name.empty()) value.name = name;  // keeps the case of the first writer
    value.type = type;
    value.data.assign(data, data + cbData);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteValue(HKEY hKey, LPCSTR valueName) {
  const std::string folded = FoldName(valueName ? valueName : "");
  return ChangeKey(hKey, KEY_SET_VALUE, [&](HiveKey& key, bool& changed) {
    // Returns before changed is set, as nothing in the tree was altered.
    if (!key.values.erase(folded)) return ERROR_FILE_NOT_FOUND;
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteKey(HKEY hKey, LPCSTR subKey) {
  return DeleteKeyImpl(hKey, subKey, false);
}

LSTATUS RegDeleteTree(HKEY hKey, LPCSTR subKey) {
  return DeleteKeyImpl(hKey, subKey, true);
}

LSTATUS RegEnumKeyEx(HKEY hKey, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD, LPSTR keyClass,
                     LPDWORD cchClass, PFILETIME lastWriteTime) {
  return ReadKey(hKey, nullptr, KEY_ENUMERATE_SUB_KEYS, [&](const HiveKey& key) {
    // index is a position in folded-name order, counted afresh on each call. Deleting the key at 0
    // moves the one at 1 to 0, so a caller that deletes while enumerating should keep asking for
    // index 0 or go from the end down.
    if (index >= key.subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = key.subkeys.begin();
    std::advance(it, index);
    if (keyClass && cchClass && *cchClass) keyClass[0] = 0;
    if (cchClass) *cchClass = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
    return CopyName(it->second->name, name, cchName);
  });
}

LSTATUS RegEnumValue(HKEY hKey, DWORD index, LPSTR valueName, LPDWORD cchValueName, LPDWORD, LPDWORD type,
                     LPBYTE data, LPDWORD cbData) {
  if (data && !cbData) return ERROR_INVALID_PARAMETER;
  return ReadKey(hKey, nullptr, KEY_QUERY_VALUE, [&](const HiveKey& key) {
    if (index >= key.values.size()) return ERROR_NO_MORE_ITEMS;
    auto it = key.values.begin();
    std::advance(it, index);
    // The name is copied before the data. If the data buffer is then too short, *cchValueName
    // already holds the name's length without its zero, so the caller must set it back to the
    // buffer size before trying again.
    if (LONG status = CopyName(it->second.name, valueName, cchValueName); status != ERROR_SUCCESS)
      return status;
    return CopyOut(it->second.data, it->second.type, type, data, cbData);
  });
}

LSTATUS RegQueryInfoKey(HKEY hKey, LPSTR keyClass, LPDWORD cchClass, LPDWORD, LPDWORD subKeys,
                        LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen,
                        LPDWORD maxValueLen, LPDWORD securityDescriptor, PFILETIME lastWriteTime) {
  // Counting subkeys also goes by KEY_QUERY_VALUE here, so a handle with only
  // KEY_ENUMERATE_SUB_KEYS is denied.
  return ReadKey(hKey, nullptr, KEY_QUERY_VALUE, [&](const HiveKey& key) {
    DWORD longestKey = 0, longestName = 0, longestData = 0;
    for (const auto& [folded, subkey] : key.subkeys)
      longestKey = std::max<DWORD>(longestKey, static_cast<DWORD>(subkey->name.size()));
    for (const auto& [folded, value] : key.values) {
      longestName = std::max<DWORD>(longestName, static_cast<DWORD>(value.name.size()));
      longestData = std::max<DWORD>(longestData, static_cast<DWORD>(value.data.size()));
    }
    if (keyClass && cchClass && *cchClass) keyClass[0] = 0;
    if (cchClass) *cchClass = 0;
    if (subKeys) *subKeys = static_cast<DWORD>(key.subkeys.size());
    if (maxSubKeyLen) *maxSubKeyLen = longestKey;
    if (maxClassLen) *maxClassLen = 0;
    if (values) *values = static_cast<DWORD>(key.values.size());
    if (maxValueNameLen) *maxValueNameLen = longestName;
    if (maxValueLen) *maxValueLen = longestData;
    if (securityDescriptor) *securityDescriptor = 0;
    // HiveKey stores no write time, class or security descriptor, so those outputs are given as
    // zero and not left unset.
    if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

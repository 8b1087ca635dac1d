// The process's Running Object Table and item monikers.
//
// Graphs register under item names such as "FilterGraph %08x pid %08x". On this 64-bit build an object's
// address does not fit eight hexadecimal digits; the name then shows the address's low 32 bits (what %08x
// of the truncated value prints), which is enough to tell the graphs of one process apart in practice and
// keeps the name's fixed width.

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "Platform/Com/ComObject.h"
#include "Platform/DirectShow/InterfaceListEnum.h"
#include "Platform/DirectShow/MediaType.h"
#include "Platform/DirectShow/MonikerInterfaces.h"
#include "Platform/DirectShow/WideText.h"

namespace {

// Case-insensitive for ASCII letters, as moniker names are compared.
bool SameName(const std::u16string& a, const std::u16string& b) {
  // The loop below indexes both strings by the length of the first, so unequal lengths have to
  // leave here.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    // Only a to z are folded, by the fixed distance of 32 to their capitals: 'f' (0x66) becomes
    // 'F' (0x46). Accented letters keep their case and compare as different.
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Gives an empty string for a null moniker and for one that fails to name itself, so callers need
// no error path of their own.
std::u16string DisplayNameOf(IMoniker* moniker) {
  LPOLESTR name = nullptr;
  if (moniker == nullptr || FAILED(moniker->GetDisplayName(nullptr, nullptr, &name)) || name == nullptr)
    return {};
  std::u16string text(name);
  // The moniker hands its name over in task memory; it is copied into text first and then freed
  // here.
  dshow::TaskMemFree(name);
  return text;
}

// Finds objects by a linear search over names and registrations by cookie. m_lock guards the
// entries and the cookie counter; it is not recursive, so methods of monikers that could lead back
// into the table are called outside it.
class RunningObjectTable final : public IRunningObjectTable {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IRunningObjectTable) {
      *object = static_cast<IRunningObjectTable*>(this);
      // No AddRef goes with the pointer, because the reference counts of this object are
      // constants.
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The table lives as long as the process.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  // A name that is already present does not stop the registration: the new entry is added with its
  // own cookie, and the success code MK_S_MONIKERALREADYREGISTERED reports it. Lookups run from
  // the front, so the older entry is the one found until it is revoked.
  HRESULT Register(DWORD flags, IUnknown* object, IMoniker* name, DWORD* cookie) override {
    if (object == nullptr || name == nullptr || cookie == nullptr) return E_INVALIDARG;
    Entry entry;
    entry.name = DisplayNameOf(name);
    entry.moniker = name;
    entry.object = object;
    entry.keepsAlive = (flags & ROTFLAGS_REGISTRATIONKEEPSALIVE) != 0;
    // The moniker is always referenced, the object only with ROTFLAGS_REGISTRATIONKEEPSALIVE.
    // Without that flag the entry holds a bare pointer, so the object has to be revoked before it
    // is destroyed.
    name->AddRef();
    if (entry.keepsAlive) object->AddRef();
    bool duplicate = false;
    {
      std::lock_guard lock(m_lock);
      // Compared before the new entry is appended, otherwise it would match itself.
      for (const auto& other : m_entries) duplicate = duplicate || SameName(other.name, entry.name);
      // Incremented before use, so the first registration gets cookie 1, not 0.
      entry.cookie = ++m_lastCookie;
      m_entries.push_back(entry);
    }
    *cookie = entry.cookie;
    return duplicate ? MK_S_MONIKERALREADYREGISTERED : S_OK;
  }

  HRESULT Revoke(DWORD cookie) override {
    Entry removed;
    {
      std::lock_guard lock(m_lock);
      auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                [&](const Entry& e) { return e.cookie == cookie; });
      if (found == m_entries.end()) return E_INVALIDARG;
      // Copied out because erase invalidates the iterator, while the pointers are still needed for
      // the releases below.
      removed = *found;
      m_entries.erase(found);
    }
    // Released outside the lock: the object's destructor may use the table.
    removed.moniker->Release();
    // Mirrors Register: only an entry that took a reference on the object gives one back.
    if (removed.keepsAlive) removed.object->Release();
    return S_OK;
  }

  // S_FALSE is also a success code, so callers must compare the result with S_OK instead of using
  // SUCCEEDED.
  HRESULT IsRunning(IMoniker* name) override {
    std::u16string wanted = DisplayNameOf(name);
    std::lock_guard lock(m_lock);
    for (const auto& entry : m_entries)
      if (SameName(entry.name, wanted)) return S_OK;
    return S_FALSE;
  }

  HRESULT GetObject(IMoniker* name, IUnknown** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    std::u16string wanted = DisplayNameOf(name);
    std::lock_guard lock(m_lock);
    for (const auto& entry : m_entries) {
      if (SameName(entry.name, wanted)) {
        *object = entry.object;
        // Taken while the lock is held: for an entry that keeps its object alive, a Revoke on
        // another thread cannot drop the table's reference between the search and this call.
        entry.object->AddRef();
        return S_OK;
      }
    }
    return MK_E_UNAVAILABLE;
  }

  HRESULT EnumRunning(IEnumMoniker** monikers) override;

 private:
  // Plain data without a destructor: copying or erasing an entry changes no reference count, so
  // Register and Revoke do the counting by hand.
  struct Entry {
    DWORD cookie = 0;
    std::u16string name;
    IMoniker* moniker = nullptr;
    IUnknown* object = nullptr;
    bool keepsAlive = false;
  };
  std::mutex m_lock;
  DWORD m_lastCookie = 0;
  std::vector<Entry> m_entries;
};

using MonikerList = dshow::InterfaceListEnum<IEnumMoniker, IMoniker, IID_IEnumMoniker, false>;

// Copies the moniker pointers in registration order under the lock, so a later Register or Revoke
// does not change the list being enumerated.
HRESULT RunningObjectTable::EnumRunning(IEnumMoniker** monikers) {
  if (monikers == nullptr) return E_POINTER;
  std::vector<IMoniker*> list;
  {
    std::lock_guard lock(m_lock);
    for (const auto& entry : m_entries) list.push_back(entry.moniker);
  }
  *monikers = new (std::nothrow) MonikerList(std::move(list));
  return *monikers != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The local static is built on the first call, which C++ makes thread-safe.
RunningObjectTable& TheTable() {
  static RunningObjectTable table;
  return table;
}

// A moniker that is nothing but its name. Two separately created ones with the same text are
// interchangeable, so a client can build its own to reach an object registered by someone else.
class ItemMoniker final : public com::Object<com::Implements<IMoniker, IID_IMoniker>> {
 public:
  explicit ItemMoniker(std::u16string name) : Object(1), m_name(std::move(name)) {}
  // Binding finds the object registered under this name.
  HRESULT BindToObject(IBindCtx* /*context*/, IMoniker* /*left*/, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    IUnknown* running = nullptr;
    HRESULT hr = TheTable().GetObject(this, &running);
    if (FAILED(hr)) return hr;
    hr = running->QueryInterface(iid, object);
    // Drops the reference that GetObject added, whether or not the interface was found; a found
    // interface carries its own.
    running->Release();
    return hr;
  }
  HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOTIMPL;
  }
  HRESULT IsEqual(IMoniker* other) override {
    return SameName(m_name, DisplayNameOf(other)) ? S_OK : S_FALSE;
  }
  HRESULT GetDisplayName(IBindCtx* /*context*/, IMoniker* /*left*/, LPOLESTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = dshow::TaskWideCopy(m_name.c_str());
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ~ItemMoniker() override = default;
  std::u16string m_name;
};

}  // namespace

HRESULT GetRunningObjectTable(DWORD reserved, IRunningObjectTable** table) {
  if (table == nullptr) return E_POINTER;
  *table = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  *table = &TheTable();
  return S_OK;
}

// The delimiter becomes part of the name: "!" and "Clock" give "!Clock", which does not match a
// moniker made from "Clock" with a null delimiter.
HRESULT CreateItemMoniker(LPCOLESTR delimiter, LPCOLESTR item, IMoniker** moniker) {
  if (moniker == nullptr) return E_POINTER;
  *moniker = nullptr;
  if (item == nullptr) return MK_E_SYNTAX;
  std::u16string name = delimiter != nullptr ? std::u16string(delimiter) : std::u16string();
  name += item;
  *moniker = new (std::nothrow) ItemMoniker(std::move(name));
  return *moniker != nullptr ? S_OK : E_OUTOFMEMORY;
}

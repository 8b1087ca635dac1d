#include "Platform/Com/ComApi.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Platform/Com/OleString.h"
#include "Platform/Files/Paths.h"
#include "Platform/Files/SystemLog.h"
#include "Platform/Registry/Registry.h"

namespace {

thread_local int initialisations = 0;

// Class objects this process registered, by cookie. Guarded by mutex; the factories are held (one
// reference each) until revoked.
class ClassObjectTable {
 public:
  // Takes the table's own reference, so the caller may release its own straight after. Registering
  // the same clsid twice keeps both entries, each under its own cookie.
  DWORD Add(REFCLSID clsid, IUnknown* factory) {
    std::lock_guard lock(mutex_);
    factory->AddRef();
    const DWORD cookie = nextCookie_++;
    entries_.push_back({cookie, clsid, factory});
    return cookie;
  }
  // The entry leaves the list under the lock, but the factory is released after it. That release
  // may run the factory's destructor, and code there that came back to this table would block on
  // the mutex if it were still held.
  bool Remove(DWORD cookie) {
    IUnknown* factory = nullptr;
    {
      std::lock_guard lock(mutex_);
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->cookie != cookie) continue;
        factory = it->factory;
        entries_.erase(it);
        break;
      }
    }
    if (!factory) return false;
    factory->Release();
    return true;
  }
  // The newest registration of clsid, with a reference; null when none.
  IUnknown* Find(REFCLSID clsid) {
    std::lock_guard lock(mutex_);
    // Walks backwards because Add appends: with cookies 1 and 2 for one clsid, 2 wins, and
    // revoking 2 brings 1 back.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->clsid != clsid) continue;
      // The reference is taken while the lock is held. Otherwise a Remove on another thread could
      // drop the last one before the caller gets the pointer.
      it->factory->AddRef();
      return it->factory;
    }
    return nullptr;
  }

 private:
  struct Entry {
    DWORD cookie;
    CLSID clsid;
    IUnknown* factory;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
  // Starts at 1, so that 0 can mean failure in RegisterBuiltInClass.
  DWORD nextCookie_ = 1;
};

ClassObjectTable& ClassObjects() {
  static ClassObjectTable* table = new ClassObjectTable;  // never destroyed: plug-ins may outlive exit order
  return *table;
}

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);

// Loaded plug-ins by path. They stay loaded: objects and class factories of a plug-in may be held anywhere.
// A registered plug-in that does not load is named in the system log, once per file and process; without
// that a caller sees only a missing class (a board without its control interface looks like no board).
class PluginCache {
 public:
  HRESULT EntryPoint(REFCLSID clsid, const std::string& path, GetClassObjectFunction& entry) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(path);
    if (found == entries_.end()) {
      void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        const char* why = dlerror();
        ReportOnce(clsid, path, why ? why : "it does not load");
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
      }
      auto function = reinterpret_cast<GetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
      if (!function) ReportOnce(clsid, path, "it has no DllGetClassObject");
      found = entries_.emplace(path, function).first;
    }
    entry = found->second;
    return entry ? S_OK : CO_E_ERRORINDLL;
  }

 private:
  void ReportOnce(REFCLSID clsid, const std::string& path, const std::string& why) {
    if (!reported_.insert(path).second) return;
    ztc::LogSystemEvent("com", "the plug-in \"" + path + "\" registered for class " +
                                   com::GuidToString(clsid) + " cannot be loaded: " + why);
  }

  std::mutex mutex_;  // guards entries_ and reported_
  std::map<std::string, GetClassObjectFunction> entries_;
  std::set<std::string> reported_;
};

PluginCache& Plugins() {
  static PluginCache* cache = new PluginCache;
  return *cache;
}

// The InprocServer32 path of a class, REGDB_E_CLASSNOTREG when the class has none.
HRESULT ServerPath(REFCLSID clsid, std::string& path) {
  const std::string keyPath = "CLSID\\" + com::GuidToString(clsid) + "\\InprocServer32";
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return REGDB_E_CLASSNOTREG;
  DWORD type = 0, size = 0;
  // The first query asks only for the size and the second fills a buffer of that size. An empty
  // value skips the second and ends as not registered.
  LONG status = RegQueryValueEx(key, nullptr, nullptr, &type, nullptr, &size);
  std::string text(size, '\0');
  if (status == ERROR_SUCCESS && size)
    status = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return REGDB_E_CLASSNOTREG;
  // The stored size normally counts the terminating zero, so the text is cut at its first zero: 6
  // bytes holding "/a.so" and a zero become 5 characters. A zero left inside would become part of
  // the path and of the cache key.
  text.resize(std::strlen(text.c_str()));
  if (text.empty()) return REGDB_E_CLASSNOTREG;
  // Registrations written by this platform hold native paths; a Windows form is mapped under the root.
  path = ztc::files::NativePath(text).string();
  return S_OK;
}

}  // namespace

HRESULT CoInitialize(LPVOID reserved) {
  return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID, DWORD) {
  // Tests the count before the increment: the first call on a thread sees 0 and gives S_OK, the
  // second sees 1 and gives S_FALSE. Both arguments are ignored.
  return initialisations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  // Surplus calls are ignored, so the count stays at 0 or above and the next CoInitializeEx still
  // reports S_OK.
  if (initialisations > 0) --initialisations;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (IUnknown* factory = ClassObjects().Find(clsid)) {
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
  }
  if (!(clsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string path;
  if (HRESULT hr = ServerPath(clsid, path); FAILED(hr)) return hr;
  GetClassObjectFunction entry = nullptr;
  if (HRESULT hr = Plugins().EntryPoint(clsid, path, entry); FAILED(hr)) return hr;
  return entry(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Checked before the lookup, so a refused aggregation does not load a plug-in.
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  IClassFactory* factory = nullptr;
  HRESULT hr =
      CoGetClassObject(clsid, clsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  // Clears whatever a failing factory may have left in the out pointer, so callers see null on
  // each failure.
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, LPDWORD cookie) {
  if (!factory || !cookie) return E_INVALIDARG;
  *cookie = ClassObjects().Add(clsid, factory);
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  return ClassObjects().Remove(cookie) ? S_OK : CO_E_OBJNOTREG;
}

void CoFreeUnusedLibraries() {}

LPVOID CoTaskMemAlloc(SIZE_T size) {
  // A request for 0 bytes takes 1, so null means out of memory only.
  return std::malloc(size ? size : 1);
}

LPVOID CoTaskMemRealloc(LPVOID memory, SIZE_T size) {
  // Size 0 keeps a 1-byte block instead of leaving the result to the C library. On failure null is
  // returned and the old block stays valid and owned by the caller.
  return std::realloc(memory, size ? size : 1);
}

void CoTaskMemFree(LPVOID memory) {
  std::free(memory);
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int cchMax) {
  const std::u16string ole = com::ToOleString(com::GuidToString(guid));
  // The text has 38 characters, so cchMax must be at least 39. Nothing is written when it is less.
  if (!text || cchMax < static_cast<int>(ole.size() + 1)) return 0;
  std::memcpy(text, ole.c_str(), (ole.size() + 1) * sizeof(OLECHAR));
  return static_cast<int>(ole.size() + 1);
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = com::CoTaskMemString(com::ToOleString(com::GuidToString(clsid)));
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) {
  return StringFromCLSID(iid, text);
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  const std::string narrow = com::ToUtf8(text);
  // GuidFromString also takes the form without braces, so length and opening brace are tested
  // here. It checks the closing brace itself: 38 characters without one are refused.
  auto guid = narrow.size() == 38 && narrow.front() == '{' ? com::GuidFromString(narrow) : std::nullopt;
  if (!guid) return CO_E_CLASSSTRING;
  *clsid = *guid;
  return NOERROR;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  HRESULT hr = CLSIDFromString(text, iid);
  // Only the malformed-text code is translated; success and other errors pass through.
  return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}

DWORD com::RegisterBuiltInClass(REFCLSID clsid, CreateInstanceFunction create) {
  auto* factory = new (std::nothrow) ClassFactory(create);
  if (!factory) return 0;
  // The local reference keeps the factory alive during registration. The table adds a second, and
  // the release below leaves the table as sole owner until the cookie is revoked.
  factory->AddRef();
  DWORD cookie = 0;
  CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  factory->Release();
  return cookie;
}

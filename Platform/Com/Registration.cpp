/*
 * Writes and removes the registry keys from which CoGetClassObject finds a plug-in. The table
 * functions apply the single-class ones to each entry, and the path they register is that of the
 * module containing the table itself. Registration stops at the first error, while removal carries
 * on through the table.
 */
#include "Platform/Com/Registration.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

#include "Platform/Registry/Registry.h"

namespace com {

namespace {

LONG SetString(HKEY key, const char* name, const std::string& text) {
  // The size includes the terminating zero, so "abc" is stored as 4 bytes. A null name sets the
  // key's default value.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

std::string ClassKeyPath(REFCLSID clsid) {
  return "CLSID\\" + GuidToString(clsid);
}

}  // namespace

// Asks the loader which module holds the address. An absolute path with links resolved is
// preferred, as the registered path must work from another current directory. Empty means that no
// module was found.
std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return {};
  std::error_code error;
  auto path = std::filesystem::canonical(info.dli_fname, error);
  if (error) {
    // The main program's name may be bare; fall back to what the loader reports.
    auto self = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::string(info.dli_fname) : self.string();
  }
  return path.string();
}

HRESULT RegisterInprocServer(REFCLSID clsid, const char* name, const std::string& modulePath,
                             const char* threadingModel) {
  HKEY classKey = nullptr;
  LONG status = RegCreateKeyEx(HKEY_CLASSES_ROOT, ClassKeyPath(clsid).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &classKey, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  // Each later step runs only while status is ERROR_SUCCESS, so the first error is the one
  // returned and the keys are still closed. Keys and values already written stay.
  if (name) status = SetString(classKey, nullptr, name);
  HKEY serverKey = nullptr;
  if (status == ERROR_SUCCESS)
    status = RegCreateKeyEx(classKey, "InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &serverKey,
                            nullptr);
  if (status == ERROR_SUCCESS) status = SetString(serverKey, nullptr, modulePath);
  if (status == ERROR_SUCCESS && threadingModel)
    status = SetString(serverKey, "ThreadingModel", threadingModel);
  if (serverKey) RegCloseKey(serverKey);
  RegCloseKey(classKey);
  return HRESULT_FROM_WIN32(status);
}

HRESULT UnregisterInprocServer(REFCLSID clsid) {
  LONG status = RegDeleteTree(HKEY_CLASSES_ROOT, ClassKeyPath(clsid).c_str());
  // A class that was not registered counts as removed, so unregistering twice succeeds.
  return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT RegisterClassTable(const ClassEntry* table, std::size_t count) {
  // The table must have static storage inside the plug-in; a heap or stack address would not lead
  // to its module.
  const std::string path = ModulePathOf(table);
  if (path.empty()) return SELFREG_E_CLASS;
  for (std::size_t i = 0; i < count; ++i)
    if (HRESULT hr = RegisterInprocServer(*table[i].clsid, table[i].name, path); FAILED(hr)) return hr;
  return S_OK;
}

HRESULT UnregisterClassTable(const ClassEntry* table, std::size_t count) {
  // Keeps the last failure, and a failing entry does not stop the removal of those after it.
  HRESULT result = S_OK;
  for (std::size_t i = 0; i < count; ++i)
    if (HRESULT hr = UnregisterInprocServer(*table[i].clsid); FAILED(hr)) result = hr;
  return result;
}

}  // namespace com

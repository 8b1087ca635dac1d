#include "Extensions/Common/BoardExtensionRegistration.h"

#include <array>
#include <cstring>
#include <string>

#include "Platform/Registry/Registry.h"

namespace {

const char kMediaSets[] = "System\\CurrentControlSet\\Control\\MediaSets\\";
const char kMediaInterfaces[] = "System\\CurrentControlSet\\Control\\MediaInterfaces\\";
const char kPropertyPages[] = "PropertyPages";

// The 16 bytes of a GUID as the registry's binary form holds them: the three first fields little-endian.
std::array<BYTE, 16> GuidBytes(const GUID& guid) {
  std::array<BYTE, 16> bytes{};
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(guid.Data1 >> (8 * i));
  for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<BYTE>(guid.Data2 >> (8 * i));
  for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<BYTE>(guid.Data3 >> (8 * i));
  std::memcpy(bytes.data() + 8, guid.Data4, 8);
  return bytes;
}

LSTATUS SetString(HKEY key, const char* valueName, const char* text) {
  return RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1));
}

// MediaSets\{set}\PropertyPages\{page} with the page name.
LSTATUS RegisterPage(const BoardExtension& extension) {
  const std::string path = kMediaSets + com::GuidToString(*extension.propertySet) + "\\" + kPropertyPages +
                           "\\" + com::GuidToString(*extension.pageClass);
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = SetString(key, nullptr, extension.pageName);
  RegCloseKey(key);
  return status;
}

// Removes the page key, then PropertyPages and the set's MediaSets key while nothing else is left in them.
// Only keys that are there are opened: removing a registration creates nothing.
void UnregisterPage(const BoardExtension& extension) {
  const std::string set = com::GuidToString(*extension.propertySet);
  HKEY setKey = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, (kMediaSets + set).c_str(), 0, KEY_ALL_ACCESS, &setKey) !=
      ERROR_SUCCESS)
    return;
  HKEY pagesKey = nullptr;
  LSTATUS status = RegOpenKeyEx(setKey, kPropertyPages, 0, KEY_ALL_ACCESS, &pagesKey);
  if (status == ERROR_SUCCESS) {
    status = RegDeleteKey(pagesKey, com::GuidToString(*extension.pageClass).c_str());
    RegCloseKey(pagesKey);
    if (status == ERROR_SUCCESS) status = RegDeleteKey(setKey, kPropertyPages);
  }
  RegCloseKey(setKey);
  if (status != ERROR_SUCCESS) return;
  HKEY setsKey = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMediaSets, 0, KEY_ALL_ACCESS, &setsKey) != ERROR_SUCCESS) return;
  RegDeleteKey(setsKey, set.c_str());  // fails while other entries of the set remain
  RegCloseKey(setsKey);
}

}  // namespace

HRESULT RegisterBoardExtension(const BoardExtension& extension, RegisterClassesFunction registerClasses) {
  HRESULT hr = registerClasses(TRUE);
  if (FAILED(hr)) return hr;
  // A page key that cannot be written does not keep the handler from being registered, but the
  // registration reports it: without the key the proxy offers no page.
  const LSTATUS pageStatus = extension.pageClass != nullptr ? RegisterPage(extension) : ERROR_SUCCESS;

  const std::string path = kMediaInterfaces + com::GuidToString(*extension.propertySet);
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  status = SetString(key, nullptr, extension.handlerName);
  if (status == ERROR_SUCCESS) {
    const std::array<BYTE, 16> iid = GuidBytes(*extension.propertySet);
    status = RegSetValueEx(key, "IID", 0, REG_BINARY, iid.data(), static_cast<DWORD>(iid.size()));
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  return pageStatus == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(pageStatus);
}

HRESULT UnregisterBoardExtension(const BoardExtension& extension, RegisterClassesFunction registerClasses) {
  registerClasses(FALSE);
  if (extension.pageClass != nullptr) UnregisterPage(extension);

  // The MediaInterfaces key itself belongs to the system; it is there on every machine.
  std::string interfaces = kMediaInterfaces;
  interfaces.pop_back();
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyEx(HKEY_LOCAL_MACHINE, interfaces.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  status = RegDeleteKey(key, com::GuidToString(*extension.propertySet).c_str());
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

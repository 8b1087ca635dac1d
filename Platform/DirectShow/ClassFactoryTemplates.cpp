#include "Platform/DirectShow/ClassFactoryTemplates.h"

#include <atomic>
#include <cstring>

#include "Platform/Com/ComApi.h"
#include "Platform/Com/OleString.h"
#include "Platform/Com/Registration.h"
#include "Platform/DirectShow/CUnknown.h"
#include "Platform/Registry/Registry.h"

namespace {
// LockServer(TRUE) calls less LockServer(FALSE) calls, shared by all factories.
std::atomic<LONG> g_active{0};
}

HRESULT CClassFactory::CreateInstance(LPUNKNOWN outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // An aggregating outer object has to ask for IUnknown first, to get the inner one; COM allows no
  // other interface here.
  if (outer != nullptr && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  HRESULT hr = S_OK;
  CUnknown* created = m_pTemplate->CreateInstance(outer, &hr);
  if (created == nullptr) return FAILED(hr) ? hr : E_OUTOFMEMORY;
  // The creator returned an object and an error together. No reference has been taken yet, so the
  // object is deleted directly.
  if (FAILED(hr)) {
    delete created;
    return hr;
  }
  // A temporary reference: the count goes from 0 to 1, a successful query makes it 2, and the
  // release leaves 1 for the caller. After a failed query the release takes it to 0 and deletes
  // the object.
  created->NonDelegatingAddRef();
  hr = created->NonDelegatingQueryInterface(iid, object);
  created->NonDelegatingRelease();
  return hr;
}

HRESULT CClassFactory::LockServer(BOOL lock) {
  if (lock)
    ++g_active;
  else
    --g_active;
  return S_OK;
}

LONG CClassFactory::ActiveCount() {
  return g_active;
}

namespace dshow {

namespace {

std::string InstanceKeyPath(REFCLSID clsid) {
  return "CLSID\\" + com::GuidToString(CLSID_LegacyAmFilterCategory) + "\\Instance\\" +
         com::GuidToString(clsid);
}

void PutDword(std::vector<BYTE>& out, DWORD value) {
  // Lowest byte first, whatever the machine's own order: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

DWORD GetDword(const BYTE* data) {
  // Each byte is widened to DWORD before its shift, so a top byte of 0x80 or more does not run
  // into the sign bit of an int.
  return DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
}

// A GUID as its 16 bytes in the registry's binary order (first three fields little-endian).
void PutGuid(std::vector<BYTE>& out, const GUID& guid) {
  PutDword(out, guid.Data1);
  out.push_back(static_cast<BYTE>(guid.Data2));
  out.push_back(static_cast<BYTE>(guid.Data2 >> 8));
  out.push_back(static_cast<BYTE>(guid.Data3));
  out.push_back(static_cast<BYTE>(guid.Data3 >> 8));
  out.insert(out.end(), guid.Data4, guid.Data4 + 8);
}

// Reads 16 bytes without a length check; the caller makes sure that they are there.
GUID GetGuid(const BYTE* data) {
  GUID guid;
  guid.Data1 = GetDword(data);
  guid.Data2 = static_cast<WORD>(data[4] | data[5] << 8);
  guid.Data3 = static_cast<WORD>(data[6] | data[7] << 8);
  std::memcpy(guid.Data4, data + 8, 8);
  return guid;
}

// DecodeFilterData refuses any other number, so it has to change together with the layout.
constexpr DWORD kFilterDataVersion = 2;
constexpr DWORD kPinOutput = 0x1;
constexpr DWORD kPinRendered = 0x2;

LONG SetString(HKEY key, const char* name, const std::string& text) {
  // The size includes the terminating zero, as REG_SZ data requires.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

}  // namespace

// The header takes 12 bytes, each pin 8 and each type pair 32, so one pin with two types gives 12
// + 8 + 64 = 84 bytes.
std::vector<BYTE> EncodeFilterData(const RegisteredFilter& filter) {
  // version, merit, pin count; per pin: flags, type count, then (major, sub) GUID pairs.
  std::vector<BYTE> out;
  PutDword(out, kFilterDataVersion);
  PutDword(out, filter.merit);
  PutDword(out, static_cast<DWORD>(filter.pins.size()));
  for (const auto& pin : filter.pins) {
    PutDword(out, (pin.output ? kPinOutput : 0) | (pin.rendered ? kPinRendered : 0));
    PutDword(out, static_cast<DWORD>(pin.types.size()));
    for (const auto& [major, sub] : pin.types) {
      PutGuid(out, major);
      PutGuid(out, sub);
    }
  }
  return out;
}

// When this returns false, filter may already hold the merit and some of the pins, so its content
// is not to be used.
bool DecodeFilterData(const BYTE* data, size_t length, RegisteredFilter& filter) {
  size_t at = 0;
  auto dword = [&](DWORD& value) {
    // at does not pass length, so the unsigned subtraction cannot wrap around.
    if (length - at < 4) return false;
    value = GetDword(data + at);
    at += 4;
    return true;
  };
  DWORD version = 0, pins = 0;
  if (data == nullptr || !dword(version) || version != kFilterDataVersion || !dword(filter.merit) ||
      !dword(pins))
    return false;
  filter.pins.clear();
  for (DWORD p = 0; p < pins; ++p) {
    DWORD flags = 0, types = 0;
    if (!dword(flags) || !dword(types)) return false;
    // Covers the whole type list, so the loop below needs no checks. Dividing avoids the overflow
    // that multiplying a huge count could cause: at offset 20 of 84 bytes, 64 are left and at most
    // 2 types pass.
    if (types > (length - at) / 32) return false;
    RegisteredPin pin;
    pin.output = (flags & kPinOutput) != 0;
    pin.rendered = (flags & kPinRendered) != 0;
    for (DWORD t = 0; t < types; ++t) {
      pin.types.emplace_back(GetGuid(data + at), GetGuid(data + at + 16));
      at += 32;
    }
    filter.pins.push_back(std::move(pin));
  }
  return true;
}

HRESULT RegisterFilterData(const AMOVIESETUP_FILTER& setup) {
  RegisteredFilter filter = FromSetup(setup);
  HKEY key = nullptr;
  LONG status = RegCreateKeyEx(HKEY_CLASSES_ROOT, InstanceKeyPath(filter.clsid).c_str(), 0, nullptr, 0,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  std::vector<BYTE> data = EncodeFilterData(filter);
  // Each value is written only if the one before succeeded. The key is closed in either case, and
  // the first error is the one returned.
  status = SetString(key, "FriendlyName", com::ToUtf8(std::u16string_view(filter.name)));
  if (status == ERROR_SUCCESS) status = SetString(key, "CLSID", com::GuidToString(filter.clsid));
  if (status == ERROR_SUCCESS)
    status = RegSetValueEx(key, "Merit", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&filter.merit), 4);
  if (status == ERROR_SUCCESS)
    status = RegSetValueEx(key, "FilterData", 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
  return HRESULT_FROM_WIN32(status);
}

HRESULT UnregisterFilterData(REFCLSID clsid) {
  LONG status = RegDeleteTree(HKEY_CLASSES_ROOT, InstanceKeyPath(clsid).c_str());
  // A key that is already gone counts as success, so unregistering twice does no harm.
  return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

std::vector<RegisteredFilter> ReadRegisteredFilters() {
  std::vector<RegisteredFilter> filters;
  std::string base = "CLSID\\" + com::GuidToString(CLSID_LegacyAmFilterCategory) + "\\Instance";
  HKEY instances = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, base.c_str(), 0, KEY_READ, &instances) != ERROR_SUCCESS) return filters;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    if (RegEnumKeyEx(instances, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    auto clsid = com::GuidFromString(name);
    // Subkeys whose name is not a GUID are passed over.
    if (!clsid) continue;
    HKEY key = nullptr;
    if (RegOpenKeyEx(instances, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    RegisteredFilter filter;
    filter.clsid = *clsid;
    char friendly[512];
    DWORD type = 0, size = sizeof friendly;
    // A name that is missing or too long for the buffer is left unset; the filter can still be
    // listed.
    if (RegQueryValueEx(key, "FriendlyName", nullptr, &type, reinterpret_cast<BYTE*>(friendly), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && size > 0) {
      friendly[sizeof friendly - 1] = 0;
      filter.name = com::ToOleString(friendly);
    }
    size = 0;
    bool valid = false;
    // This query has no buffer and only gets the size; the second one reads the data.
    if (RegQueryValueEx(key, "FilterData", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_BINARY) {
      std::vector<BYTE> data(size);
      if (RegQueryValueEx(key, "FilterData", nullptr, &type, data.data(), &size) == ERROR_SUCCESS)
        valid = DecodeFilterData(data.data(), size, filter);
    }
    RegCloseKey(key);
    // A filter whose FilterData is missing or does not decode is left out, and the listing goes on
    // with the next key.
    if (valid) filters.push_back(std::move(filter));
  }
  RegCloseKey(instances);
  return filters;
}

HRESULT GetClassObjectFromTemplates(const CFactoryTemplate* templates, int count, REFCLSID clsid, REFIID iid,
                                    void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  for (int i = 0; i < count; ++i) {
    if (!templates[i].IsClassID(clsid)) continue;
    auto* factory = new (std::nothrow) CClassFactory(&templates[i]);
    if (factory == nullptr) return E_OUTOFMEMORY;
    // Holds the factory during the query. After the release only the caller's reference is left,
    // if the query gave one.
    factory->AddRef();
    HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT RegisterTemplates(const CFactoryTemplate* templates, int count, BOOL registering) {
  const std::string path = com::ModulePathOf(templates);
  // Only registering needs the module path, so unregistering goes on without it.
  if (registering && path.empty()) return SELFREG_E_CLASS;
  HRESULT result = S_OK;
  for (int i = 0; i < count; ++i) {
    const CFactoryTemplate& entry = templates[i];
    HRESULT hr;
    if (registering) {
      std::string name = com::ToUtf8(std::u16string_view(entry.m_Name != nullptr ? entry.m_Name : u""));
      hr = com::RegisterInprocServer(*entry.m_ClsID, name.c_str(), path, "Both");
      if (SUCCEEDED(hr) && entry.m_pAMovieSetup_Filter != nullptr)
        hr = RegisterFilterData(*entry.m_pAMovieSetup_Filter);
      // Registering stops at the first failure and leaves the entries before it registered.
      if (FAILED(hr)) return hr;
    } else {
      // Called for entries without filter data too, where the missing key counts as success.
      // Unregistering goes on after a failure so that the remaining entries are still removed, and
      // result keeps the last failure.
      hr = UnregisterFilterData(*entry.m_ClsID);
      HRESULT classResult = com::UnregisterInprocServer(*entry.m_ClsID);
      if (FAILED(hr) || FAILED(classResult)) result = FAILED(hr) ? hr : classResult;
    }
  }
  return result;
}

}  // namespace dshow

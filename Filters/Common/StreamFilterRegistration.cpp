/*
 * Writes and removes the registry entries of the stream filters from constant tables. A setup
 * points to its pins and these to their media types, and the writing follows the same nesting:
 * filter entry, Pins key, one key per pin, one numbered key per type. The helpers pass on Win32
 * status codes and stop at the first failure; the two public functions turn these into HRESULTs.
 * Registration undoes itself through UnregisterStreamFilters, which therefore has to cope with
 * entries that were only partly written or not at all.
 */
#include "Filters/Common/StreamFilterRegistration.h"

#include <string>

#include "Filters/Common/StreamFilterIds.h"
#include "Platform/Formats/FormatGuids.h"
#include "Platform/Registry/Registry.h"

namespace {

const tRegisteredPinType kAnyType[] = {{&GUID_NULL, &GUID_NULL}};
const tRegisteredPinType kAnyVideo[] = {{&MEDIATYPE_Video, &GUID_NULL}};
// The position in the table becomes the key name: ZT2J goes under Types\0 and YUY2 under Types\1.
const tRegisteredPinType kAsfInputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_ZT2J},
                                             {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2}};

// Shared by the file writer and the network sender, so a change here alters both registrations.
const tRegisteredPin kRendererPins[] = {{"Input", false, false, "Output", kAnyType}};
const tRegisteredPin kConversionPins[] = {{"ASF Input", false, false, "Output", kAsfInputTypes},
                                          {"JPEG2000 Output", true, false, "Input", kAnyType}};
const tRegisteredPin kSourcePins[] = {{"Output", true, false, nullptr, kAnyVideo}};

// Owns one registry key and closes it at the end of the scope, on failure paths too. Out
// overwrites the handle without closing the old one, so each holder takes just one key.
class RegKeyHolder {
 public:
  RegKeyHolder() = default;
  RegKeyHolder(const RegKeyHolder&) = delete;
  RegKeyHolder& operator=(const RegKeyHolder&) = delete;
  ~RegKeyHolder() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Opens the key if it exists already, so registering again overwrites the values. Missing levels
// of the path are created along the way, which lets callers pass several levels at once.
LONG CreateKey(HKEY parent, const std::string& path, RegKeyHolder& key) {
  return RegCreateKeyEx(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
}

// The size of a REG_SZ value is in bytes and includes the terminating null: "Input" is stored with
// size 6.
LONG SetString(HKEY key, const char* name, const std::string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

LONG SetDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Each step runs only while status is still ERROR_SUCCESS, so the first error code is what comes
// back. A pin without connectsToPin, such as that of the sources, gets no ConnectsToPin value.
LONG WritePin(HKEY pins, const tRegisteredPin& pin) {
  RegKeyHolder key;
  LONG status = CreateKey(pins, pin.name, key);
  if (status == ERROR_SUCCESS) status = SetDword(key.Get(), "Direction", pin.output ? 1 : 0);
  if (status == ERROR_SUCCESS) status = SetDword(key.Get(), "Rendered", pin.rendered ? 1 : 0);
  if (status == ERROR_SUCCESS && pin.connectsToPin)
    status = SetString(key.Get(), "ConnectsToPin", pin.connectsToPin);
  for (std::size_t i = 0; status == ERROR_SUCCESS && i < pin.types.size(); ++i) {
    // Declared inside the loop so that each type key is closed before the next one is opened.
    RegKeyHolder type;
    status = CreateKey(key.Get(), "Types\\" + std::to_string(i), type);
    if (status == ERROR_SUCCESS)
      status = SetString(type.Get(), "MajorType", com::GuidToString(*pin.types[i].majorType));
    if (status == ERROR_SUCCESS)
      status = SetString(type.Get(), "SubType", com::GuidToString(*pin.types[i].subType));
  }
  return status;
}

LONG WriteFilterEntry(const tStreamFilterSetup& filter) {
  RegKeyHolder key;
  LONG status = CreateKey(HKEY_CLASSES_ROOT, FilterEntryKeyPath(*filter.clsid), key);
  if (status == ERROR_SUCCESS) status = SetString(key.Get(), "FriendlyName", filter.name);
  if (status == ERROR_SUCCESS) status = SetString(key.Get(), "CLSID", com::GuidToString(*filter.clsid));
  if (status == ERROR_SUCCESS) status = SetDword(key.Get(), "Merit", filter.merit);
  // Stays empty if an earlier step failed; the loop below is then skipped and the null handle is
  // not used.
  RegKeyHolder pins;
  if (status == ERROR_SUCCESS) status = CreateKey(key.Get(), "Pins", pins);
  for (std::size_t i = 0; status == ERROR_SUCCESS && i < filter.pins.size(); ++i)
    status = WritePin(pins.Get(), filter.pins[i]);
  return status;
}

// Removes the entry with its pin and type keys. A missing entry counts as success, which lets the
// undo run over filters that were not reached.
LONG DeleteFilterEntry(REFCLSID clsid) {
  LONG status = RegDeleteTree(HKEY_CLASSES_ROOT, FilterEntryKeyPath(clsid).c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

const tStreamFilterSetup kStreamFileWriterSetup = {&CLSID_StreamFileWriter, kStreamFileWriterName,
                                                   kStreamFileWriterMerit, kRendererPins};
const tStreamFilterSetup kFormatConversionSetup = {&CLSID_FormatConversionFilter, kFormatConversionName,
                                                   kFormatConversionMerit, kConversionPins};
const tStreamFilterSetup kNetStreamSenderSetup = {&CLSID_NetStreamSender, kNetStreamSenderName,
                                                  kNetStreamSenderMerit, kRendererPins};
const tStreamFilterSetup kNetStreamSourceSetup = {&CLSID_NetStreamSource, kNetStreamSourceName,
                                                  kNetStreamSourceMerit, kSourcePins};
const tStreamFilterSetup kStreamFileSourceSetup = {&CLSID_StreamFileSource, kStreamFileSourceName,
                                                   kStreamFileSourceMerit, kSourcePins};

// Writing and deleting both take the path from here, so they cannot drift apart.
std::string FilterEntryKeyPath(REFCLSID clsid) {
  return "CLSID\\" + com::GuidToString(CLSID_LegacyAmFilterCategory) + "\\Instance\\" +
         com::GuidToString(clsid);
}

HRESULT RegisterStreamFilters(const com::ClassEntry* classes, std::size_t classCount,
                              std::span<const tStreamFilterSetup* const> filters) {
  HRESULT hr = com::RegisterClassTable(classes, classCount);
  for (std::size_t i = 0; SUCCEEDED(hr) && i < filters.size(); ++i) {
    const LONG status = WriteFilterEntry(*filters[i]);
    // Wraps the Win32 code as a failure HRESULT: ERROR_ACCESS_DENIED (5) becomes 0x80070005. This
    // also ends the loop.
    if (status != ERROR_SUCCESS) hr = HRESULT_FROM_WIN32(status);
  }
  // The result of the undo is dropped so that the caller sees the original failure. If the second
  // of three filters fails, the entries of all three are deleted, including any that existed
  // before the call.
  if (FAILED(hr)) UnregisterStreamFilters(classes, classCount, filters);
  return hr;
}

// Carries on after a failure so that as much as possible is removed, and keeps only the first
// error. With nothing to remove, a missing filter entry is not an error.
HRESULT UnregisterStreamFilters(const com::ClassEntry* classes, std::size_t classCount,
                                std::span<const tStreamFilterSetup* const> filters) {
  HRESULT result = S_OK;
  for (const tStreamFilterSetup* filter : filters)
    if (LONG status = DeleteFilterEntry(*filter->clsid); status != ERROR_SUCCESS && SUCCEEDED(result))
      result = HRESULT_FROM_WIN32(status);
  if (HRESULT hr = com::UnregisterClassTable(classes, classCount); FAILED(hr) && SUCCEEDED(result))
    result = hr;
  return result;
}

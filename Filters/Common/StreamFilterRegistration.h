#pragma once
// Registration data of the five stream filters (name, class id, merit, registered pins) and the writing of
// a filter's entries into the registry: the in-process server key (threading model "Both") and the filter
// entry under the DirectShow filter category with its merit and pins. Every key and value written is
// checked; the first failure is returned and nothing is left half-registered.

#include <cstddef>
#include <span>
#include <string>

#include "Platform/Com/ClassFactory.h"
#include "Platform/Com/Guid.h"
#include "Platform/Com/Registration.h"
#include "Platform/Com/Unknown.h"
#include "Platform/Formats/FormatGuids.h"

// FourCC subtype of the JPEG2000 stream coming out of the ASF reader.
inline constexpr GUID MEDIASUBTYPE_ZT2J = FourCCSubtype(MAKEFOURCC('Z', 'T', '2', 'J'));

// {083863F1-70DE-11D0-BD40-00A0C911CE86}: the category under which filters are listed.
inline constexpr CLSID CLSID_LegacyAmFilterCategory = {
    0x083863F1, 0x70DE, 0x11D0, {0xBD, 0x40, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

struct tRegisteredPinType {
  const GUID* majorType;  // GUID_NULL: any
  const GUID* subType;
};

struct tRegisteredPin {
  const char* name;
  bool output;
  bool rendered;
  const char* connectsToPin;  // may be null
  std::span<const tRegisteredPinType> types;
};

struct tStreamFilterSetup {
  const CLSID* clsid;
  const char* name;
  DWORD merit;
  std::span<const tRegisteredPin> pins;
};

extern const tStreamFilterSetup kStreamFileWriterSetup;
extern const tStreamFilterSetup kFormatConversionSetup;
extern const tStreamFilterSetup kNetStreamSenderSetup;
extern const tStreamFilterSetup kNetStreamSourceSetup;
extern const tStreamFilterSetup kStreamFileSourceSetup;

// Registry path (under HKEY_CLASSES_ROOT) of a filter's entry in the filter category.
std::string FilterEntryKeyPath(REFCLSID clsid);

// What a plug-in's DllRegisterServer does: the classes of the table as in-process servers of the module
// that holds the table, then the filter entry of each setup. On any failure what was written is removed
// again and the failure is returned.
HRESULT RegisterStreamFilters(const com::ClassEntry* classes, std::size_t classCount,
                              std::span<const tStreamFilterSetup* const> filters);
// DllUnregisterServer: removes the class keys and the filter entries; the first failure is returned.
HRESULT UnregisterStreamFilters(const com::ClassEntry* classes, std::size_t classCount,
                                std::span<const tStreamFilterSetup* const> filters);

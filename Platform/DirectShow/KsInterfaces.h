#pragma once
// User-mode interfaces of kernel-streaming objects: property requests and the pin marker.

#include "Platform/Com/Unknown.h"

// {31EFAC30-515C-11D0-A9AA-00AA0061BE93}
inline constexpr IID IID_IKsPropertySet = {
    0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};
struct IKsPropertySet : IUnknown {
  virtual HRESULT Set(REFGUID propertySet, DWORD id, LPVOID instanceData, DWORD instanceLength,
                      LPVOID propertyData, DWORD dataLength) = 0;
  virtual HRESULT Get(REFGUID propertySet, DWORD id, LPVOID instanceData, DWORD instanceLength,
                      LPVOID propertyData, DWORD dataLength, DWORD* bytesReturned) = 0;
  virtual HRESULT QuerySupported(REFGUID propertySet, DWORD id, DWORD* typeSupport) = 0;
};
inline constexpr DWORD KSPROPERTY_SUPPORT_GET = 1;
inline constexpr DWORD KSPROPERTY_SUPPORT_SET = 2;

// {B61178D1-A2D9-11CF-9E53-00AA00A216A1}: answered by the pins of kernel-streaming filters; the system only
// asks whether a pin has it.
inline constexpr IID IID_IKsPin = {
    0xB61178D1, 0xA2D9, 0x11CF, {0x9E, 0x53, 0x00, 0xAA, 0x00, 0xA2, 0x16, 0xA1}};
struct IKsPin : IUnknown {};

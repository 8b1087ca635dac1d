#pragma once
// The interface and class of the test plug-in.

#include "Platform/Com/ComPtr.h"

// {6D3A1F52-3C4B-4E0A-9C61-2B7F0E8D4A11}
inline constexpr IID IID_ICounter = {
    0x6D3A1F52, 0x3C4B, 0x4E0A, {0x9C, 0x61, 0x2B, 0x7F, 0x0E, 0x8D, 0x4A, 0x11}};
// {0F4E9B27-81D3-4C55-A2E6-7B19C3D40E22}
inline constexpr CLSID CLSID_TestCounter = {
    0x0F4E9B27, 0x81D3, 0x4C55, {0xA2, 0xE6, 0x7B, 0x19, 0xC3, 0xD4, 0x0E, 0x22}};

struct ICounter : IUnknown {
  virtual HRESULT Increment(LONG* value) = 0;
  // Objects of the plug-in alive now, across the whole process.
  virtual HRESULT LiveObjects(LONG* count) = 0;
};
ZTC_INTERFACE_IID(ICounter);

#pragma once
// Names shared by the test stream driver and its tests.

#include "Platform/Streaming/KsTypes.h"

// {6B0E9E4A-2C1D-4F61-9A55-3D2F1E0C7B11}
inline constexpr GUID KSPROPSETID_TestBoard = {
    0x6B0E9E4A, 0x2C1D, 0x4F61, {0x9A, 0x55, 0x3D, 0x2F, 0x1E, 0x0C, 0x7B, 0x11}};
// {1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9}
inline constexpr GUID kTestFilterReference = {
    0x1F2E3D4C, 0x5B6A, 0x4978, {0x86, 0x95, 0xA4, 0xB3, 0xC2, 0xD1, 0xE0, 0xF9}};

enum : ULONG {
  KSPROPERTY_TEST_RECORD = 0,      // tTestRecord; the class driver answers size queries (MinData)
  KSPROPERTY_TEST_FAILPAUSE = 1,   // ULONG: nonzero makes the pin's acquire-to-pause step fail
  KSPROPERTY_TEST_DOUBLED = 2,     // Get: instance ULONG after the request, doubled (MinProperty)
  KSPROPERTY_TEST_INTERRUPTS = 3,  // Get: ULONG interrupts the service routine has claimed
};

struct tTestRecord {
  ULONG value;  // below 100, else a Set is refused
  ULONG other[3];
};
static_assert(sizeof(tTestRecord) == 16);

// {2A3B4C5D-6E7F-4081-92A3-B4C5D6E7F809}: the second filter, processed as a whole: input pin 1 copied to
// output pin 0.
inline constexpr GUID kCopyFilterReference = {
    0x2A3B4C5D, 0x6E7F, 0x4081, {0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09}};

inline constexpr ULONG kTestFrameSize = 8192;
inline constexpr ULONG kTestFrameCount = 4;
inline constexpr ULONG kTestDataUsed = 64;

#pragma once
// The media subtypes of the board's formats, beside the standard video identifiers they are used with.

#include "Platform/Com/Guid.h"
#include "Platform/Formats/FormatGuids.h"

// Compressed fields or frames, stream format 1 (J2C code-streams).
inline constexpr GUID MEDIASUBTYPE_J2kCompressed = {
    0xE1A5983E, 0x4B43, 0x4A8C, {0x8B, 0x1A, 0x5F, 0xA6, 0x91, 0xC7, 0xA8, 0x29}};
// Compressed fields or frames, stream format 2 (JP2).
inline constexpr GUID MEDIASUBTYPE_J2kCompressed2 = {
    0x2AE1AE42, 0xA070, 0x46C9, {0xA0, 0x5B, 0xC6, 0x49, 0x66, 0xD4, 0xED, 0x39}};
// Uncompressed frames, each ending with a raw frame trailer.
inline constexpr GUID MEDIASUBTYPE_RawFrames = {
    0xD3243B0D, 0xC045, 0x4ACA, {0x8A, 0x3F, 0xDD, 0xC3, 0x2C, 0x45, 0x39, 0x62}};

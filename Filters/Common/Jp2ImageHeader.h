#pragma once
// The image header box of the 85-byte JP2 preamble that frame files and reduced JP2 files carry in front of
// a code-stream (signature 12, file type 20, JP2 header 45 with the image header at offset 40, code-stream
// box header 8): height, width, component count and bits per component must be the code-stream's, or JP2
// readers refuse the file.

#include <cstddef>
#include <span>

#include "Platform/Base/WinTypes.h"

inline constexpr std::size_t kJp2PreambleLength = 85;

// Writes the image header fields of preamble from the SIZ marker segment at the start of codeStream (SOC,
// then SIZ): height = Ysiz - YOsiz, width = Xsiz - XOsiz, components = Csiz, bits per component = the first
// component's Ssiz. The other bytes stay as they are. False, and the preamble untouched, when the
// code-stream does not begin with a whole SIZ.
bool WriteJp2ImageHeader(std::span<BYTE, kJp2PreambleLength> preamble, std::span<const BYTE> codeStream);

#pragma once
// The output format that the network source offers for an announced video mode.

#include <array>

#include "Platform/Base/WinTypes.h"
#include "Platform/Formats/VideoFormats.h"

// The stored format block: a VIDEOINFOHEADER2 at its start, the rest zero.
constexpr std::size_t kNetSourceFormatBlockSize = 152;

struct tNetSourceFormat {
  int pacingRate = 60;  // frames per second of delivery
  bool twoSegment = false;
  std::array<BYTE, kNetSourceFormatBlockSize> block{};  // all zero for modes without a picture size

  VIDEOINFOHEADER2 Header() const;
};

// Video modes 4, 7 and codes above 9 leave the block zero and pace at 60.
tNetSourceFormat NetSourceFormatFor(BYTE videoMode);

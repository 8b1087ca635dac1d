#pragma once
// The string tables of the three extensions (labels, list entries, titles and messages).

#include "Extensions/OptionTree/ResourceStrings.h"

namespace board_pages {

const StringTable& CodecStrings();    // the codec extension's
const StringTable& RenderStrings();   // the render extension's
const StringTable& CaptureStrings();  // the capture extension's

// Message strings of each table.
struct PageMessages {
  UINT readFailure;
  UINT writeFailure;
};
inline constexpr PageMessages kCodecMessages{5, 4};
inline constexpr PageMessages kRenderMessages{4, 3};
inline constexpr PageMessages kCaptureMessages{5, 4};

}  // namespace board_pages

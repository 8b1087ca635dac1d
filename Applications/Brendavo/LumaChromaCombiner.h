#pragma once
// Joins the encoded luma and chroma stream files of a high-definition run record by record into one
// two-segment stream: chroma segment first (its video mode byte set to the stream's mode), then luma (the
// mode minus one).

#include <QString>

#include "Platform/Base/WinTypes.h"
#include "Platform/Com/Unknown.h"

namespace brendavo {

// Largest segment the combination takes (the file source's sample buffer).
constexpr DWORD kSegmentBufferSize = 614400;

// S_OK when the inputs were joined up to the end of the shorter one. E_FAIL, after a message box, for a
// record of length 0; E_FAIL also when a file does not open or a segment exceeds the buffer. A record
// whose payload is cut short by the end of its file ends the combination before it.
HRESULT CombineLumaChroma(const QString& lumaPath, const QString& chromaPath, const QString& destinationPath,
                          BYTE videoMode);

}  // namespace brendavo

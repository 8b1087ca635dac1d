#pragma once
// One still image appended to an open uncompressed source file as raw sample records, one per frame.

#include <QString>

#include "Applications/Brendavo/SourceFile.h"
#include "Platform/Base/WinTypes.h"

namespace brendavo {

// Loads the image and writes its record frames times. An odd width, fewer than 8 bits per pixel or an
// image that does not load is reported in a message box and closes the file, so that the run sees it
// closed and writes nothing more. The video mode byte is set from the width of every image that passes
// the width check. A null file (one that was not created) stops the conversion after loading.
void ConvertImage(SourceFile* file, int depthIndex, int packingIndex, const QString& imagePath, int frames,
                  BYTE& videoMode);

}  // namespace brendavo

#pragma once
// The file names of an encode run, derived from the destination path.

#include <QString>

#include "Platform/Base/WinTypes.h"

namespace brendavo {

// Every ".bin" in the destination replaced by the suffix ("_UNC.bin" ...). A destination without ".bin"
// gets the suffix appended, so that no intermediate file overwrites the destination itself.
QString DerivedPath(const QString& destination, const char* suffix);

// The uncompressed file's 10-byte header: "DUMP" FF 00 00 04, the frame rate and 0x30.
void RawSourceHeader(BYTE frameRate, BYTE (&header)[10]);

// True when the encoded file of a run (8-byte header form) holds at least one sample record with data: a
// pass in which the codec delivered nothing leaves an empty file or the header alone.
bool HoldsEncodedSample(const QString& path);

}  // namespace brendavo

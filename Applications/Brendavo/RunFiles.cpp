/*
 * Derives the names of a run's intermediate files from the destination and supplies the fixed
 * header of an uncompressed file.
 */
#include "Applications/Brendavo/RunFiles.h"

namespace brendavo {

QString DerivedPath(const QString& destination, const char* suffix) {
  if (!destination.contains(".bin")) return destination + suffix;
  QString path = destination;
  // "out.bin" with "_Y.bin" becomes "out_Y.bin".
  return path.replace(".bin", suffix);
}

void RawSourceHeader(BYTE frameRate, BYTE (&header)[10]) {
  const BYTE bytes[10] = {'D', 'U', 'M', 'P', 0xFF, 0x00, 0x00, 0x04, frameRate, 0x30};
  for (int i = 0; i < 10; ++i) header[i] = bytes[i];
}

}  // namespace brendavo

/*
 * Derives the names of a run's intermediate files, fills the raw file's header and tells whether
 * an encoded file received any data.
 */
#include "Applications/Brendavo/RunFiles.h"

#include <cstdio>

#include "Filters/Common/BigEndian.h"
#include "Platform/Files/Paths.h"

namespace brendavo {

QString DerivedPath(const QString& destination, const char* suffix) {
  if (!destination.contains(".bin")) return destination + suffix;
  QString path = destination;
  return path.replace(".bin", suffix);
}

void RawSourceHeader(BYTE frameRate, BYTE (&header)[10]) {
  const BYTE bytes[10] = {'D', 'U', 'M', 'P', 0xFF, 0x00, 0x00, 0x04, frameRate, 0x30};
  for (int i = 0; i < 10; ++i) header[i] = bytes[i];
}

bool HoldsEncodedSample(const QString& path) {
  std::FILE* file = ztc::files::OpenFile(path.toStdString(), "rb");
  if (!file) return false;
  BYTE start[16] = {};
  // The first record follows the 8-byte file header, so its tag starts at offset 8 and its
  // big-endian length at 12; a shorter file fails the read.
  const bool whole = std::fread(start, 1, sizeof start, file) == sizeof start;
  std::fclose(file);
  return whole && start[8] == 'S' && ztc::ReadBe32(start + 12) != 0;
}

}  // namespace brendavo

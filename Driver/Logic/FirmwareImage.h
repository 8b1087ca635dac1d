#pragma once
// Layout of the two firmware image files: the raw image (".kel", big-endian words loaded from 0x00050000) and
// the combined image (".vrd": an 8-byte file header and two sections, each a 16-byte header with load address
// and length, then its payload). Parsing turns the bytes read from a file into the words to write, after
// checking every size and range, so that nothing is written from a malformed image.

#include <cstddef>
#include <vector>

#include "Platform/Base/WinTypes.h"

namespace tressil {

// Words to write at one chip address.
struct tFirmwareSegment {
  ULONG address = 0;
  std::vector<ULONG> words;
};

// Which loader a firmware path selects.
enum class eFirmwareKind : UCHAR { kRaw = 0, kCombined = 1 };

class FirmwareImage {
 public:
  static constexpr size_t kRawImageLimit = 32768;
  static constexpr size_t kCombinedImageLimit = 65792;
  static constexpr ULONG kRawImageAddress = 0x00050000;
  static constexpr size_t kFileHeaderSize = 8;
  static constexpr size_t kSectionHeaderSize = 16;

  // The kind follows from the path's last character: the 'l' of ".kel" selects the raw image, anything else
  // the combined image.
  template <typename Char>
  static eFirmwareKind KindOfPath(const Char* path, size_t length) {
    return length > 0 && path[length - 1] == Char('l') ? eFirmwareKind::kRaw : eFirmwareKind::kCombined;
  }

  // A raw image of size bytes: false when it is larger than 32768 bytes. One segment of ceil(size / 4) words
  // (a final partial word padded with zero bytes); an empty image gives a segment without words.
  static bool ParseRaw(const UCHAR* data, size_t size, std::vector<tFirmwareSegment>& segments);

  // A combined image of size bytes: false when the file is larger than 65792 bytes, when a section header or
  // payload lies beyond the file, or when a section does not fit into one writable range of the chip. Two
  // segments, each of ceil(length / 4) words; the bytes up to the word boundary come from the file (zero past
  // its end).
  static bool ParseCombined(const UCHAR* data, size_t size, std::vector<tFirmwareSegment>& segments);

  static ULONG ReadBigEndian32(const UCHAR* bytes);
};

}  // namespace tressil

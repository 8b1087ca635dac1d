#include "Driver/Logic/FirmwareImage.h"

#include "Driver/Logic/ChipAddressSpace.h"

namespace tressil {
namespace {

// Words of [offset, offset + length) rounded up to whole words, the bytes past size read as 0.
std::vector<ULONG> WordsAt(const UCHAR* data, size_t size, size_t offset, size_t length) {
  std::vector<ULONG> words((length + 3) / 4);
  for (size_t i = 0; i < words.size(); ++i) {
    ULONG word = 0;
    for (size_t b = 0; b < 4; ++b) {
      const size_t at = offset + 4 * i + b;
      word = word << 8 | (at < size ? data[at] : 0u);
    }
    words[i] = word;
  }
  return words;
}

}  // namespace

ULONG FirmwareImage::ReadBigEndian32(const UCHAR* bytes) {
  return static_cast<ULONG>(bytes[0]) << 24 | static_cast<ULONG>(bytes[1]) << 16 |
         static_cast<ULONG>(bytes[2]) << 8 | bytes[3];
}

bool FirmwareImage::ParseRaw(const UCHAR* data, size_t size, std::vector<tFirmwareSegment>& segments) {
  segments.clear();
  if (size > kRawImageLimit) return false;
  segments.push_back({kRawImageAddress, WordsAt(data, size, 0, size)});
  return true;
}

bool FirmwareImage::ParseCombined(const UCHAR* data, size_t size, std::vector<tFirmwareSegment>& segments) {
  segments.clear();
  if (size > kCombinedImageLimit) return false;
  std::vector<tFirmwareSegment> parsed;
  size_t header = kFileHeaderSize;
  for (int section = 0; section < 2; ++section) {
    if (header + kSectionHeaderSize > size) return false;
    const ULONG address = ReadBigEndian32(data + header + 4);
    const ULONG length = ReadBigEndian32(data + header + 12);
    const size_t payload = header + kSectionHeaderSize;
    if (length > size - payload) return false;
    const ULONGLONG words = (static_cast<ULONGLONG>(length) + 3) / 4;
    if (!ChipAddressSpace::IsWritableRange(address, words)) return false;
    parsed.push_back({address, WordsAt(data, size, payload, length)});
    header = payload + length;
  }
  segments = std::move(parsed);
  return true;
}

}  // namespace tressil

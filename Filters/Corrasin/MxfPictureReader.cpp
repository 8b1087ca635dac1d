/*
 * Finds the JPEG2000 picture elements among the triplets of an MXF file and turns each into a
 * sample that carries the code-stream twice. CheckMxfFile walks the whole file beforehand;
 * SeekFirstElement then fixes the point to which playing loops back. The file position links the
 * calls: ReadElement expects it just after a picture key, where FindElement leaves it, and ends by
 * moving to the next element or back to the first.
 */
#include "Filters/Corrasin/MxfPictureReader.h"

#include <algorithm>
#include <cstring>

#include "Filters/Common/BigEndian.h"
#include "Filters/Common/NrwHeader.h"

namespace {

constexpr BYTE kChromaMode = 6;
constexpr BYTE kLumaMode = 5;

}  // namespace

bool IsMxfPictureElementKey(std::span<const BYTE, 16> key) {
  for (std::size_t i = 0; i < key.size(); ++i)
    if (i != 7 && key[i] != kMxfPictureElementKey[i]) return false;
  return true;
}

bool StartsWithKlvKey(std::span<const BYTE> bytes) {
  return bytes.size() >= 4 && bytes[0] == 0x06 && bytes[1] == 0x0E && bytes[2] == 0x2B && bytes[3] == 0x34;
}

std::optional<std::uint64_t> ReadBerLength(SourceFile& file) {
  std::array<BYTE, 8> bytes{};
  if (!ReadExactly(file, std::span<BYTE>(bytes).first(1))) return std::nullopt;
  if (bytes[0] < 0x80) return bytes[0];
  // Long form: the low seven bits count the length bytes that follow, most significant first. 83
  // 01 00 00 gives count 3 and length 65536; more than 8 bytes would not fit the 64-bit result.
  const std::size_t count = bytes[0] & 0x7F;
  if (count == 0 || count > bytes.size() || !ReadExactly(file, std::span<BYTE>(bytes).first(count)))
    return std::nullopt;
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < count; ++i) length = (length << 8) | bytes[i];
  return length;
}

tMxfCheck CheckMxfFile(SourceFile& file, std::size_t sampleBufferSize) {
  const std::uint64_t stood = file.Position();
  const std::uint64_t size = file.Size();
  tMxfCheck check;
  bool picture = false;
  std::uint64_t position = 0;
  while (position < size && check.result == eMxfCheck::Playable) {
    check.offset = position;
    std::array<BYTE, 16> key{};
    if (!file.Seek(position) || !ReadExactly(file, key)) {
      check.result = eMxfCheck::Cut;
      break;
    }
    const auto length = ReadBerLength(file);
    const std::uint64_t value = file.Position();
    if (!length) {
      // With nothing left after the failed length the file is cut; with bytes still left the
      // length form itself is unreadable.
      check.result = value >= size ? eMxfCheck::Cut : eMxfCheck::BadLength;
    } else if (*length > size - std::min(size, value)) {
      // The length was compared with the bytes left, not added to the position, so a huge 64-bit
      // length cannot wrap round and pass.
      check.result = eMxfCheck::Cut;
    } else if (IsMxfPictureElementKey(key)) {
      picture = true;
      // For a buffer of 614400 bytes the limit is (614400 - 32) / 2 = 307184 bytes.
      if (sampleBufferSize < 32 || *length > (sampleBufferSize - 32) / 2) check.result = eMxfCheck::TooLarge;
    }
    if (length) position = value + *length;
  }
  // The offset goes back to 0 here because a file without a picture has no single triplet at
  // fault.
  if (check.result == eMxfCheck::Playable) check = {picture ? eMxfCheck::Playable : eMxfCheck::NoPicture, 0};
  file.Seek(stood);
  return check;
}

MxfPictureReader::MxfPictureReader(SourceFile& file, tSourceStatistics& statistics)
    : file_(file), statistics_(statistics) {}

std::optional<std::uint64_t> MxfPictureReader::FindElement() {
  const std::uint64_t start = file_.Position();
  std::array<BYTE, 16> key{};
  if (!ReadExactly(file_, key)) {
    file_.Seek(start);
    return std::nullopt;
  }
  while (!IsMxfPictureElementKey(key)) {
    // Skip the value of the triplet just passed.
    const auto valueLength = ReadBerLength(file_);
    const std::uint64_t size = file_.Size();
    const std::uint64_t here = file_.Position();
    // The length is compared alone first, which keeps the sum after it from wrapping. Reaching the
    // end exactly also fails, since no further key could follow.
    if (!valueLength || *valueLength >= size || here + *valueLength >= size ||
        !file_.Seek(here + *valueLength) || !ReadExactly(file_, key)) {
      file_.Seek(start);
      return std::nullopt;
    }
  }
  return file_.Position();
}

bool MxfPictureReader::SeekFirstElement() {
  if (!file_.Seek(0)) return false;
  const auto found = FindElement();
  if (!found) return false;
  first_ = *found;
  return true;
}

bool MxfPictureReader::ReadElement(std::span<BYTE> buffer, DWORD& length) {
  length = 0;
  const auto elementLength = ReadBerLength(file_);
  // Two headers and the code-stream twice, each copy padded to whole words, must fit the buffer.
  if (!elementLength || buffer.size() < 32 || *elementLength > (buffer.size() - 32) / 2) {
    MoveToFirstElement();
    return false;
  }
  const DWORD n = static_cast<DWORD>(*elementLength);
  const DWORD words = PayloadWordsFor(n);
  // With 251 words for 1001 bytes, each half takes 16 + 1004 = 1020 bytes and the sample 2040. The
  // size is tested again below because padding may add to what the first check allowed.
  const std::uint64_t sampleLength = 32 + 8ull * words;
  if (sampleLength > buffer.size() || !ReadExactly(file_, buffer.subspan(kNrwHeaderSize, n))) {
    MoveToFirstElement();
    return false;
  }

  tNrwHeader header{{0xFF, 0xFF, 0xFF}, kNrwFirstField, {}, 0, kChromaMode, {0x00, 0x02}, {}};
  header.SetFrameNumber(statistics_.recordsRead);
  // The code-stream is read before the header is built because its first byte decides this field.
  // For an empty element that byte would be left over from earlier buffer contents, so n is tested
  // first.
  header.payloadForm = (n > 0 && buffer[kNrwHeaderSize] == 0xFF) ? kNrwPayloadCodeStream : kNrwPayloadOther;
  header.SetPayloadWords(words);
  std::memcpy(buffer.data(), &header, sizeof header);

  // The luma copy: header and code-stream again, one segment further on. The padding to whole words is
  // zeroed so that no bytes of an earlier sample go out with this one.
  const std::size_t second = kNrwHeaderSize + 4 * static_cast<std::size_t>(words);
  std::memset(buffer.data() + kNrwHeaderSize + n, 0, second - kNrwHeaderSize - n);
  // The first half must be complete, padding included, before it is copied; the two ranges meet at
  // the second header without overlapping. Only the video mode byte differs afterwards.
  std::memcpy(buffer.data() + second, buffer.data(), second);
  buffer[second + offsetof(tNrwHeader, videoMode)] = kLumaMode;

  length = static_cast<DWORD>(sampleLength);
  ++statistics_.recordsRead;
  statistics_.bytesRead += length;

  if (!FindElement()) MoveToFirstElement();
  return true;
}

/*
 * Cuts the 16-byte NRW Header off a sample and writes the code-stream behind it to a file, bare or
 * behind a JP2 preamble whose image header is filled in for that frame. A two-segment sample is
 * first divided at its second header; when the luma's COD names a component order, the two
 * code-streams can be spliced in memory and written in one piece. Both routes end in
 * WriteFrameFile. Marker offsets count from the segment's start, NRW Header included, so the
 * splice subtracts kNrwHeaderSize where it copies from the code-stream's start.
 */
#include "Applications/Lumivet/FrameFiles.h"

#include <cstring>
#include <vector>

#include "Filters/Common/CompressedSample.h"
#include "Filters/Common/Jp2ImageHeader.h"
#include "Platform/Files/FileApi.h"
#include "Platform/Ui/MessageBox.h"

namespace lumivet {

// Each box length counts the box's own 8-byte head: the super-box's 0x2D is 45 = 8 + 22 (ihdr) +
// 15 (colr), so resizing an inner box means changing this length and kJp2PreambleSize too.
const std::array<BYTE, kJp2PreambleSize> Jp2Preamble = {
    0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A,  // signature box
    0x00, 0x00, 0x00, 0x14, 'f',  't',  'y',  'p',  'j',  'p',  '2',  ' ',   // file type box
    0x00, 0x00, 0x00, 0x00, 'j',  'p',  '2',  ' ',                           //
    0x00, 0x00, 0x00, 0x2D, 'j',  'p',  '2',  'h',                           // JP2 header super-box
    0x00, 0x00, 0x00, 0x16, 'i',  'h',  'd',  'r',                           // image header box
    0x00, 0x00, 0x02, 0x1C, 0x00, 0x00, 0x07, 0x80,                          // height 540, width 1920
    0x00, 0x03, 0x08, 0x07, 0x00, 0x00,             // 3 components, BPC, C, UnkC, IPR
    0x00, 0x00, 0x00, 0x0F, 'c',  'o',  'l',  'r',  // colr box
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12,       // enumerated: sYCC
    0x00, 0x00, 0x00, 0x00, 'j',  'p',  '2',  'c',  // code-stream box to the end
};

namespace {

bool WriteFrameFile(const QString& name, const BYTE* prefix, std::size_t prefixLength, const BYTE* data,
                    std::size_t dataLength) {
  HANDLE file = CreateFile(name.toUtf8().constData(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  auto writeAll = [file](const BYTE* bytes, std::size_t length) {
    DWORD written = 0;
    // A zero length skips WriteFile, which lets callers pass a null prefix. The count is compared
    // with the full length, so a short write gives false.
    return length == 0 ||
           (WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) && written == length);
  };
  const bool written = writeAll(prefix, prefixLength) && writeAll(data, dataLength);
  CloseHandle(file);
  return written;
}

// The length test must come first, as the subtraction would wrap for a shorter sample. On success
// a length of 1016 becomes 1000; on failure it stays as it was.
bool WriteSample(const QString& name, const BYTE* sample, std::size_t& length, const BYTE* prefix,
                 std::size_t prefixLength, const char* failure) {
  // A sample shorter than its header has no code-stream to write.
  if (length < kNrwHeaderSize ||
      !WriteFrameFile(name, prefix, prefixLength, sample + kNrwHeaderSize, length - kNrwHeaderSize)) {
    AfxMessageBox(failure);
    return false;
  }
  length -= kNrwHeaderSize;
  return true;
}

void Append(std::vector<BYTE>& out, const BYTE* from, std::size_t count) {
  out.insert(out.end(), from, from + count);
}

}  // namespace

std::optional<std::size_t> FindMarker(const BYTE* buffer, std::size_t length, BYTE marker, std::size_t from) {
  // Written as i + 1 < length so that a length of 0 ends the loop at once, where length - 1 would
  // wrap.
  for (std::size_t i = from; i + 1 < length; ++i) {
    if (buffer[i] == 0xFF && buffer[i + 1] == marker) return i;
  }
  return std::nullopt;
}

bool WriteJ2cFile(const QString& name, const BYTE* sample, std::size_t& length) {
  return WriteSample(name, sample, length, nullptr, 0, "Failed to create J2C File");
}

bool WriteJp2File(const QString& name, const BYTE* sample, std::size_t& length) {
  // A copy is patched, so the shared preamble keeps its own image header for later frames.
  std::array<BYTE, kJp2PreambleSize> preamble = Jp2Preamble;
  if (length > kNrwHeaderSize)
    WriteJp2ImageHeader(preamble, std::span<const BYTE>(sample + kNrwHeaderSize, length - kNrwHeaderSize));
  return WriteSample(name, sample, length, preamble.data(), preamble.size(), "Failed to create JP2 File");
}

std::optional<std::size_t> FindSecondHeader(const BYTE* buffer, std::size_t limit) {
  return FindSecondNrwHeader(std::span<const BYTE>(buffer, limit));
}

bool SkipToSecondSegment(BYTE* buffer, std::size_t& length) {
  const std::optional<std::size_t> second = FindSecondHeader(buffer, length);
  if (!second) return false;
  // Source and target can overlap, hence memmove. With 1000 bytes and the second header at 400,
  // 600 bytes move to the front and length becomes 600.
  std::memmove(buffer, buffer + *second, length - *second);
  length -= *second;
  return true;
}

bool IsComponentProgression(const BYTE* segment, std::size_t length) {
  // COD: marker, 2-byte length, coding style, then the progression order.
  const std::optional<std::size_t> cod = FindMarker(segment, length, kMarkerCod);
  // With the marker at 100 the order byte is at 105, so the segment needs at least 106 bytes.
  if (!cod || *cod + 5 >= length) return false;
  const BYTE order = segment[*cod + 5];
  return order == 3 || order == 4;
}

std::optional<std::vector<BYTE>> BuildMergedJp2(BYTE* luma, std::size_t lumaLength, const BYTE* chroma,
                                                std::size_t chromaLength) {
  // SIZ offsets from its marker: length +2, component count +38 (low byte +39), first component +40..+42.
  const std::optional<std::size_t> s = FindMarker(luma, lumaLength, kMarkerSiz);
  const std::optional<std::size_t> t = FindMarker(chroma, chromaLength, kMarkerSiz);
  // 43 bytes hold a whole one-component SIZ: the marker (2), the fixed part (38) and one entry
  // (3). The chroma's two entries end at +46.
  if (!s || !t || *s + 43 > lumaLength || *t + 46 > chromaLength) return std::nullopt;
  // Searching from behind the SIZ keeps *e - (*s + 43) below from wrapping.
  const std::optional<std::size_t> e = FindMarker(luma, lumaLength, kMarkerEoc, *s + 43);
  const std::optional<std::size_t> sod = FindMarker(chroma, chromaLength, kMarkerSod, *t + 46);
  if (!e || !sod) return std::nullopt;
  const std::size_t d = *sod + 2;

  luma[*s + 3] = 0x2F;  // SIZ length 47: three components
  luma[*s + 39] = 3;

  std::vector<BYTE> out;
  // The exact final size: the two luma pieces add up to *e - kNrwHeaderSize, and 6 is the two
  // chroma entries.
  out.reserve(kJp2PreambleSize + (*e - kNrwHeaderSize) + 6 + (chromaLength - d));
  Append(out, Jp2Preamble.data(), Jp2Preamble.size());
  Append(out, luma + kNrwHeaderSize, *s + 43 - kNrwHeaderSize);
  Append(out, chroma + *t + 40, 6);
  Append(out, luma + *s + 43, *e - (*s + 43));
  Append(out, chroma + d, chromaLength - d);
  // This must follow the splice, because the image header is taken from the SIZ in out, which by
  // now names three components.
  WriteJp2ImageHeader(std::span<BYTE, kJp2PreambleSize>(out.data(), kJp2PreambleSize),
                      std::span<const BYTE>(out).subspan(kJp2PreambleSize));
  return out;
}

MergeResult MergeLumaChromaJp2(BYTE* luma, std::size_t lumaLength, const BYTE* chroma,
                               std::size_t chromaLength, const QString& name) {
  const std::optional<std::vector<BYTE>> merged = BuildMergedJp2(luma, lumaLength, chroma, chromaLength);
  if (!merged) return MergeResult::kNotACodeStream;
  // The merged bytes already begin with the preamble, so no prefix is passed.
  return WriteFrameFile(name, nullptr, 0, merged->data(), merged->size()) ? MergeResult::kWritten
                                                                          : MergeResult::kCannotCreate;
}

}  // namespace lumivet

/*
 * Merges two encoded files into one stream by reading a record from each in step and writing a
 * single record that holds both payloads. Each input record is an 8-byte header, with a big-endian
 * length in its last four bytes, followed by the payload. The loop ends when either input runs
 * out.
 */
#include "Applications/Brendavo/LumaChromaCombiner.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "Filters/Common/BigEndian.h"
#include "Platform/Files/Paths.h"
#include "Platform/Ui/MessageBox.h"

namespace brendavo {

namespace {

constexpr std::size_t kInputHeaderLength = 8;  // the writer's compressed header form
constexpr std::size_t kRecordHeaderLength = 8;
constexpr std::size_t kModeOffset = 9;  // video mode byte of a segment's header

// unique_ptr does not call its deleter for a null pointer, so a file that failed to open never
// reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const QString& path, const char* mode) {
  return File(ztc::files::OpenFile(path.toStdString(), mode));
}

bool ReadExactly(std::FILE* file, BYTE* buffer, std::size_t length) {
  return std::fread(buffer, 1, length, file) == length;
}

}  // namespace

HRESULT CombineLumaChroma(const QString& lumaPath, const QString& chromaPath, const QString& destinationPath,
                          BYTE videoMode) {
  File luma = Open(lumaPath, "rb");
  File chroma = Open(chromaPath, "rb");
  // Both inputs are checked before the destination is opened, because mode "wb" truncates it; a
  // missing input leaves an existing destination untouched.
  if (!luma || !chroma) return E_FAIL;
  File destination = Open(destinationPath, "wb");
  if (!destination) return E_FAIL;

  const BYTE header[8] = {'D', 'U', 'M', 'P', 0, 0, 0, videoMode};
  std::fwrite(header, 1, sizeof header, destination.get());

  // The inputs' own headers are read only to move past them; the header written above replaces
  // both.
  std::vector<BYTE> skip(kInputHeaderLength);
  ReadExactly(luma.get(), skip.data(), kInputHeaderLength);
  ReadExactly(chroma.get(), skip.data(), kInputHeaderLength);

  std::vector<BYTE> lumaSegment(kSegmentBufferSize);
  std::vector<BYTE> chromaSegment(kSegmentBufferSize);
  for (;;) {
    BYTE lumaRecord[kRecordHeaderLength];
    BYTE chromaRecord[kRecordHeaderLength];
    if (!ReadExactly(luma.get(), lumaRecord, kRecordHeaderLength)) break;
    if (!ReadExactly(chroma.get(), chromaRecord, kRecordHeaderLength)) break;
    const DWORD lumaLength = ztc::ReadBe32(lumaRecord + 4);
    const DWORD chromaLength = ztc::ReadBe32(chromaRecord + 4);
    if (lumaLength == 0) {
      AfxMessageBox("Luma Encode Failed");
      return E_FAIL;
    }
    if (chromaLength == 0) {
      AfxMessageBox("Chroma Encode Failed");
      return E_FAIL;
    }
    // The buffers have a fixed size, so the lengths taken from the files must be checked before
    // the payload reads.
    if (lumaLength > kSegmentBufferSize || chromaLength > kSegmentBufferSize) return E_FAIL;
    // Both payloads are read whole before anything of the record is written, so a file cut short ends
    // the stream on a record boundary.
    if (!ReadExactly(chroma.get(), chromaSegment.data(), chromaLength)) break;
    if (!ReadExactly(luma.get(), lumaSegment.data(), lumaLength)) break;
    // Each payload gets its own mode byte: with videoMode 5, chroma is marked 5 and luma 4.
    chromaSegment[kModeOffset] = videoMode;
    lumaSegment[kModeOffset] = static_cast<BYTE>(videoMode - 1);

    BYTE record[kRecordHeaderLength] = {'S', 'M', 'P', 'L'};
    // The length covers both payloads without the header: chroma 1000 and luma 3000 give 4000.
    ztc::WriteBe32(record + 4, chromaLength + lumaLength);
    std::fwrite(record, 1, sizeof record, destination.get());
    std::fwrite(chromaSegment.data(), 1, chromaLength, destination.get());
    std::fwrite(lumaSegment.data(), 1, lumaLength, destination.get());
  }
  return S_OK;
}

}  // namespace brendavo

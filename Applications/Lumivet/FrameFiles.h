#pragma once
// The frame files that the checker hands to the viewer: a J2C file (a sample's code-stream as it is), a JP2
// file (the fixed 85-byte preamble, then the code-stream) and, for the two-segment modes whose luma
// code-stream is ordered component first, one three-component JP2 file merged from the luma and chroma
// code-streams. Every scan and copy stays inside the buffers it is given.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Filters/Common/NrwHeader.h"
#include "Platform/Base/WinTypes.h"

namespace lumivet {

inline constexpr std::size_t kJp2PreambleSize = 85;

// Signature, file type, JP2 header (ihdr 1920 x 540 x 3, BPC byte 0x08, colr sYCC) and a jp2c box of
// length 0 whose code-stream follows at offset 85. The files written here carry it with the image header
// taken from their code-stream's SIZ (height, width, components, bits per component).
extern const std::array<BYTE, kJp2PreambleSize> Jp2Preamble;

// Code-stream markers.
inline constexpr BYTE kMarkerSiz = 0x51;
inline constexpr BYTE kMarkerCod = 0x52;
inline constexpr BYTE kMarkerSod = 0x93;
inline constexpr BYTE kMarkerEoc = 0xD9;

// Offset of the first FF <marker> pair in buffer[from, length), or nothing.
std::optional<std::size_t> FindMarker(const BYTE* buffer, std::size_t length, BYTE marker,
                                      std::size_t from = kNrwHeaderSize);

// Writes the sample from offset 16 to its end (length minus 16 bytes) into a new file; length becomes the
// bytes written. A file that cannot be made, or a sample shorter than its NRW Header, gives the message box
// "Failed to create J2C File" and false.
bool WriteJ2cFile(const QString& name, const BYTE* sample, std::size_t& length);
// The same behind the JP2 preamble; its message is "Failed to create JP2 File".
bool WriteJp2File(const QString& name, const BYTE* sample, std::size_t& length);

// The first offset i >= 16 with i < limit - 4 where the bytes are FF FF FF F0 or FF FF FF F1.
std::optional<std::size_t> FindSecondHeader(const BYTE* buffer, std::size_t limit);

// Moves the bytes from the second NRW Header on to the start of the buffer and shortens length to them;
// false (buffer untouched) when there is no second header.
bool SkipToSecondSegment(BYTE* buffer, std::size_t& length);

// True when the progression order of the segment's first COD marker is PCRL (3) or CPRL (4).
bool IsComponentProgression(const BYTE* segment, std::size_t length);

// The merged JP2 file's bytes, or nothing when either segment is no code-stream (a marker missing, or the
// SIZ running past the segment). The luma segment's SIZ is patched in place.
std::optional<std::vector<BYTE>> BuildMergedJp2(BYTE* luma, std::size_t lumaLength, const BYTE* chroma,
                                                std::size_t chromaLength);

// Outcome of a merge.
enum class MergeResult { kWritten, kNotACodeStream, kCannotCreate };

// Joins the luma segment (one component) and the chroma segment (two components), each behind its NRW
// Header, into one JP2 file: preamble, luma SOC and SIZ widened to three components, the chroma
// components' depth and sub-sampling, the rest of the luma code-stream without its EOC, the chroma data
// after its SOD. The luma segment's SIZ is patched in place. Segments whose markers are missing or whose
// SIZ runs past the segment are refused without writing.
MergeResult MergeLumaChromaJp2(BYTE* luma, std::size_t lumaLength, const BYTE* chroma,
                               std::size_t chromaLength, const QString& name);

}  // namespace lumivet

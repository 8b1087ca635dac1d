/*
 * Copies the picture's dimensions, component count and sample depth out of a code-stream's SIZ
 * segment into fixed offsets of a JP2 preamble. All checks come before the first write, so a
 * refusal leaves the preamble as it was.
 */
#include "Filters/Common/Jp2ImageHeader.h"

#include "Filters/Common/BigEndian.h"

namespace {

// The image header box's fields in the preamble.
constexpr std::size_t kHeight = 48;
constexpr std::size_t kWidth = 52;
constexpr std::size_t kComponents = 56;
constexpr std::size_t kBitsPerComponent = 58;

// SIZ fields from the start of the code-stream (SOC at 0, the SIZ marker at 2).
constexpr std::size_t kXsiz = 8;
constexpr std::size_t kYsiz = 12;
constexpr std::size_t kXOsiz = 16;
constexpr std::size_t kYOsiz = 20;
constexpr std::size_t kCsiz = 40;
constexpr std::size_t kFirstSsiz = 42;

}  // namespace

bool WriteJp2ImageHeader(std::span<BYTE, kJp2PreambleLength> preamble, std::span<const BYTE> codeStream) {
  const BYTE* c = codeStream.data();
  if (codeStream.size() <= kFirstSsiz || c[0] != 0xFF || c[1] != 0x4F || c[2] != 0xFF || c[3] != 0x51)
    return false;
  const DWORD xsiz = ztc::ReadBe32(c + kXsiz), ysiz = ztc::ReadBe32(c + kYsiz);
  const DWORD xosiz = ztc::ReadBe32(c + kXOsiz), yosiz = ztc::ReadBe32(c + kYOsiz);
  // The differences are unsigned: an offset equal to the size would give 0, a larger one would
  // wrap to a huge dimension.
  if (xosiz >= xsiz || yosiz >= ysiz) return false;
  ztc::WriteBe32(&preamble[kHeight], ysiz - yosiz);
  ztc::WriteBe32(&preamble[kWidth], xsiz - xosiz);
  preamble[kComponents] = c[kCsiz];
  preamble[kComponents + 1] = c[kCsiz + 1];
  preamble[kBitsPerComponent] = c[kFirstSsiz];
  return true;
}

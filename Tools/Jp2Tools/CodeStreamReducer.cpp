// Dropping packets of a single-tile LRCP code-stream with start-of-packet markers: the top resolution
// levels and the upper quality layers go, and the main header is rewritten to match.
#include <algorithm>

#include "Tools/Jp2Tools/Jp2Pieces.h"

namespace jp2tools {

namespace {

constexpr std::uint16_t kSOC = 0xFF4F, kSIZ = 0xFF51, kCOD = 0xFF52, kQCD = 0xFF5C, kCOM = 0xFF64,
                        kSOT = 0xFF90, kSOD = 0xFF93, kEOC = 0xFFD9;

std::uint16_t Be16(const Bytes& b, size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
std::uint32_t Be32(const Bytes& b, size_t at) {
  return (std::uint32_t{Be16(b, at)} << 16) | Be16(b, at + 2);
}
void Set16(Bytes& b, size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
void Set32(Bytes& b, size_t at, std::uint32_t v) {
  Set16(b, at, v >> 16);
  Set16(b, at + 2, v & 0xFFFF);
}
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

struct Segment {
  std::uint16_t marker;
  Bytes body;  // after the length field
};

}  // namespace

std::optional<Bytes> ReduceCodeStream(const Bytes& cs, int discardLevels, int keepLayers) {
  if (cs.size() < 4 || Be16(cs, 0) != kSOC || discardLevels < 0 || keepLayers < 1) return std::nullopt;
  std::vector<Segment> header;
  size_t at = 2;
  while (true) {
    if (at + 4 > cs.size()) return std::nullopt;
    const std::uint16_t marker = Be16(cs, at);
    if (marker == kSOT) break;
    const std::uint16_t length = Be16(cs, at + 2);
    if (length < 2 || at + 2 + length > cs.size()) return std::nullopt;
    header.push_back({marker, Bytes(cs.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                    cs.begin() + static_cast<std::ptrdiff_t>(at + 2 + length))});
    at += 2 + length;
  }
  Segment* siz = nullptr;
  Segment* cod = nullptr;
  Segment* qcd = nullptr;
  for (Segment& s : header) {
    if (s.marker == kSIZ)
      siz = &s;
    else if (s.marker == kCOD)
      cod = &s;
    else if (s.marker == kQCD)
      qcd = &s;
    else if (s.marker != kCOM)
      return std::nullopt;  // component or tile-specific coding: not ours
  }
  if (!siz || !cod || !qcd || siz->body.size() < 36 || cod->body.size() < 10 || qcd->body.size() < 1) {
    return std::nullopt;
  }
  // SIZ: Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz, Csiz, then 3 bytes per component.
  Bytes& s = siz->body;
  const std::uint32_t width = Be32(s, 2), height = Be32(s, 6);
  const int components = Be16(s, 34);
  if (Be32(s, 10) || Be32(s, 14) || Be32(s, 26) || Be32(s, 30) || Be32(s, 18) < width ||
      Be32(s, 22) < height || components < 1 || s.size() != 36 + 3u * components) {
    return std::nullopt;
  }
  // COD: Scod, progression, layers (2), MCT, levels, code-block sizes and style, transform.
  Bytes& c = cod->body;
  const int scod = c[0];
  const int layers = Be16(c, 2);
  const int levels = c[5];
  if (c[1] != 0 /* LRCP */ || !(scod & 0x02) || (scod & 0x01) || layers < 1) return std::nullopt;
  const int drop = std::min(discardLevels, levels);
  const int keep = std::min(keepLayers, layers);
  const int newLevels = levels - drop;
  // QCD: the style, then one entry per sub-band (1 byte without quantisation, 2 expounded); derived: one.
  Bytes& q = qcd->body;
  const int style = q[0] & 0x1F;
  const size_t entryBytes = style == 0 ? 1 : 2;
  const size_t subbands = 3u * levels + 1;
  if (style == 1) {
    if (q.size() != 3) return std::nullopt;
  } else if (style == 0 || style == 2) {
    if (q.size() != 1 + entryBytes * subbands) return std::nullopt;
    q.resize(1 + entryBytes * (3u * newLevels + 1));
  } else {
    return std::nullopt;
  }
  const std::uint32_t newWidth = (width + (1u << drop) - 1) >> drop;
  const std::uint32_t newHeight = (height + (1u << drop) - 1) >> drop;
  Set32(s, 2, newWidth);
  Set32(s, 6, newHeight);
  Set32(s, 18, newWidth);
  Set32(s, 22, newHeight);
  Set16(c, 2, static_cast<std::uint32_t>(keep));
  c[5] = static_cast<std::uint8_t>(newLevels);

  // The one tile-part: SOT (Lsot 10, Isot, Psot, TPsot, TNsot) and SOD, then the packets.
  if (at + 12 > cs.size() || Be16(cs, at + 2) != 10 || Be16(cs, at + 4) != 0) return std::nullopt;
  const size_t sot = at;
  const std::uint32_t psot = Be32(cs, at + 6);
  size_t tileEnd = psot ? sot + psot : cs.size() - 2;
  if (tileEnd > cs.size() || tileEnd < sot + 14) return std::nullopt;
  if (Be16(cs, sot + 12) != kSOD) return std::nullopt;  // no tile-part header markers
  if (tileEnd + 2 != cs.size() || Be16(cs, tileEnd) != kEOC) return std::nullopt;  // a single tile-part
  const size_t dataStart = sot + 14;

  // Packets begin at their SOP markers (FF 91 00 04 and a sequence number); the bit-stuffed packet data never
  // holds FF followed by a byte above 8F.
  std::vector<size_t> starts;
  for (size_t i = dataStart; i + 6 <= tileEnd; ++i) {
    if (cs[i] == 0xFF && cs[i + 1] == 0x91 && cs[i + 2] == 0x00 && cs[i + 3] == 0x04) {
      starts.push_back(i);
      i += 5;
    }
  }
  const size_t resolutions = static_cast<size_t>(levels) + 1;
  if (starts.empty() || starts.front() != dataStart ||
      starts.size() != static_cast<size_t>(layers) * resolutions * components) {
    return std::nullopt;
  }
  Bytes packets;
  std::uint32_t sequence = 0;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t layer = k / (resolutions * components);
    const size_t resolution = (k / components) % resolutions;
    if (layer >= static_cast<size_t>(keep) || resolution > static_cast<size_t>(newLevels)) continue;
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : tileEnd;
    const size_t first = packets.size();
    packets.insert(packets.end(), cs.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                   cs.begin() + static_cast<std::ptrdiff_t>(end));
    Set16(packets, first + 4, sequence++ & 0xFFFF);
  }

  Bytes out;
  Put16(out, kSOC);
  for (const Segment& segment : header) {
    Put16(out, segment.marker);
    Put16(out, static_cast<std::uint32_t>(segment.body.size() + 2));
    out.insert(out.end(), segment.body.begin(), segment.body.end());
  }
  const size_t sotOut = out.size();
  out.insert(out.end(), cs.begin() + static_cast<std::ptrdiff_t>(sot),
             cs.begin() + static_cast<std::ptrdiff_t>(sot + 14));
  Set32(out, sotOut + 6, static_cast<std::uint32_t>(14 + packets.size()));
  out.insert(out.end(), packets.begin(), packets.end());
  Put16(out, kEOC);
  return out;
}

}  // namespace jp2tools

#include "Platform/Board/Chip/FirmwareImage.h"

#include "Include/BoardRecords.h"
#include "Platform/Board/Chip/EncoderSettings.h"

namespace board {

namespace {

constexpr std::uint32_t kVersion = 0x00010000;
constexpr std::size_t kRawCodeBytes = 0x7D00;
constexpr std::size_t kCombinedCodeBytes = 0x7000;

// Does not grow the vector, so at + 4 must not exceed its size; Append makes the room first.
void PutBe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v >> 24);
  out[at + 1] = static_cast<std::uint8_t>(v >> 16);
  out[at + 2] = static_cast<std::uint8_t>(v >> 8);
  out[at + 3] = static_cast<std::uint8_t>(v);
}

void Append(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.resize(out.size() + 4);
  PutBe32(out, out.size() - 4, v);
}

constexpr std::size_t kDescriptorBytes = 16;

std::uint32_t CodeSeed(FirmwareKind kind) {
  return kind == FirmwareKind::Encoder ? 0x2545F491u : 0x9E3779B9u;
}

std::uint32_t NextCodeWord(std::uint32_t state) {
  return state * 1664525u + 1013904223u;
}

std::size_t CodeBytes(std::uint32_t layout) {
  return layout == kRecordLayoutCombined ? kCombinedCodeBytes : kRawCodeBytes;
}

// Descriptor and code words of a firmware of the given kind and record layout.
std::vector<std::uint8_t> CodeSection(FirmwareKind kind, std::uint32_t layout, std::size_t bytes) {
  std::vector<std::uint8_t> code(bytes, 0);
  PutBe32(code, 0, kFirmwareMagic);
  PutBe32(code, 4, kind == FirmwareKind::Encoder ? kFirmwareEncoderTag : kFirmwareDecoderTag);
  PutBe32(code, 8, layout);
  PutBe32(code, 12, kVersion);
  std::uint32_t state = CodeSeed(kind);
  for (std::size_t at = kDescriptorBytes; at + 4 <= bytes; at += 4) {
    state = NextCodeWord(state);
    PutBe32(code, at, state);
  }
  return code;
}

// Whether every code word of the firmware is in memory: an image cut short or damaged does not run.
bool CodeIsWhole(const ChipMemory& memory, FirmwareKind kind, std::uint32_t layout) {
  std::uint32_t state = CodeSeed(kind);
  for (std::size_t at = kDescriptorBytes; at + 4 <= CodeBytes(layout); at += 4) {
    state = NextCodeWord(state);
    if (memory.Read(kFirmwareLoadAddress + static_cast<std::uint32_t>(at)) != state) return false;
  }
  return true;
}

}  // namespace

FirmwareIdentity IdentifyFirmware(const ChipMemory& memory) {
  FirmwareIdentity id;
  if (memory.Read(kFirmwareLoadAddress) != kFirmwareMagic) return id;
  const std::uint32_t tag = memory.Read(kFirmwareLoadAddress + 4);
  const std::uint32_t layout = memory.Read(kFirmwareLoadAddress + 8);
  FirmwareIdentity found;
  if (tag == kFirmwareEncoderTag && (layout == kRecordLayoutRaw || layout == kRecordLayoutCombined)) {
    found.kind = FirmwareKind::Encoder;
    found.combinedRecord = layout == kRecordLayoutCombined;
  } else if (tag == kFirmwareDecoderTag && layout == kRecordLayoutRaw) {
    found.kind = FirmwareKind::Decoder;
  } else {
    return id;
  }
  return CodeIsWhole(memory, found.kind, layout) ? found : id;
}

std::vector<std::uint8_t> BuildRawFirmwareImage(FirmwareKind kind) {
  std::vector<std::uint8_t> image = CodeSection(kind, kRecordLayoutRaw, kRawCodeBytes);
  image.resize(kRawImageBytes, 0);
  // Both kinds use this offset, 0x57F00 - 0x50000 = 0x7F00. It lies past the 0x7D00 bytes of code,
  // so the copy replaces only zero fill.
  const std::size_t recordAt = kEncoderRecordAddress - kFirmwareLoadAddress;
  if (kind == FirmwareKind::Encoder) {
    const auto record = EncoderRecordToChipForm(DefaultEncoderParms(VIDEOMODE_NTSC));
    std::copy(record.begin(), record.end(), image.begin() + static_cast<long>(recordAt));
  } else {
    // NTSC, decode option 1, fixed 3, J2C: the codec filter's default decoder record.
    const std::uint8_t record[kDecoderRecordBytes] = {0, 1, 0, 3, 0, 0, 0, 0, 0, 0x10, 0, 1};
    std::copy(record, record + kDecoderRecordBytes, image.begin() + static_cast<long>(recordAt));
  }
  return image;
}

std::vector<std::uint8_t> BuildCombinedEncoderImage() {
  const std::vector<std::uint8_t> code =
      CodeSection(FirmwareKind::Encoder, kRecordLayoutCombined, kCombinedCodeBytes);
  const std::vector<std::uint8_t> record = CombinedRecordChipForm(DefaultEncoderParms(VIDEOMODE_NTSC));
  std::vector<std::uint8_t> image;
  Append(image, 0x5A544356);  // "ZTCV"
  Append(image, kVersion);
  Append(image, 0x434F4445);  // "CODE"
  Append(image, kFirmwareLoadAddress);
  Append(image, 0);
  Append(image, static_cast<std::uint32_t>(code.size()));
  image.insert(image.end(), code.begin(), code.end());
  Append(image, 0x5041524D);  // "PARM"
  Append(image, kCombinedRecordAddress);
  Append(image, 0);
  Append(image, static_cast<std::uint32_t>(kCombinedRecordBytes));
  image.insert(image.end(), record.begin(), record.end());  // 484 bytes: the record and its word padding
  return image;
}

}  // namespace board

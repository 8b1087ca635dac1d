#include "Driver/tests/FirmwareImages.h"

namespace tressil::testing {
namespace {

constexpr std::uint32_t kMagic = 0x5A543734;       // "ZT74"
constexpr std::uint32_t kEncoderTag = 0x454E4332;  // "ENC2"
constexpr std::uint32_t kDecoderTag = 0x44454332;  // "DEC2"

void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t word) {
  bytes[at] = static_cast<std::uint8_t>(word >> 24);
  bytes[at + 1] = static_cast<std::uint8_t>(word >> 16);
  bytes[at + 2] = static_cast<std::uint8_t>(word >> 8);
  bytes[at + 3] = static_cast<std::uint8_t>(word);
}

// Descriptor (magic, kind, record layout, version) and code words.
void PutCode(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t tag, std::uint32_t layout,
             std::size_t length) {
  Put(bytes, at, kMagic);
  Put(bytes, at + 4, tag);
  Put(bytes, at + 8, layout);
  Put(bytes, at + 12, 1);
  for (std::size_t i = 16; i + 4 <= length; i += 4)
    Put(bytes, at + i, 0xC0DE0000u | static_cast<std::uint32_t>(i));
}

std::vector<std::uint8_t> Raw(std::uint32_t tag) {
  std::vector<std::uint8_t> bytes(32768, 0);
  PutCode(bytes, 0, tag, 1, 0x1000);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> RawEncoderImage() {
  return Raw(kEncoderTag);
}

std::vector<std::uint8_t> RawDecoderImage() {
  return Raw(kDecoderTag);
}

std::vector<std::uint8_t> CombinedEncoderImage() {
  constexpr std::size_t kCode = 0x1000;
  constexpr std::size_t kRecord = 482;
  std::vector<std::uint8_t> bytes(8 + 16 + kCode + 16 + 484, 0);
  Put(bytes, 0, 0x5A544356);  // "ZTCV"
  Put(bytes, 4, 1);
  Put(bytes, 8, 0x434F4445);  // "CODE"
  Put(bytes, 12, 0x00050000);
  Put(bytes, 20, kCode);
  PutCode(bytes, 24, kEncoderTag, 2, kCode);
  const std::size_t section2 = 24 + kCode;
  Put(bytes, section2, 0x5041524D);  // "PARM"
  Put(bytes, section2 + 4, 0x00057D00);
  Put(bytes, section2 + 12, kRecord);
  return bytes;
}

}  // namespace tressil::testing
